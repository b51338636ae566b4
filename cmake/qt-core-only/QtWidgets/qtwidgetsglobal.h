// Found first on the include path of the libraries that link Qt Core only: every Qt Widgets header
// includes this file, so such a header does not compile there.
#error "a Qt Widgets header in a library that links Qt Core only"
