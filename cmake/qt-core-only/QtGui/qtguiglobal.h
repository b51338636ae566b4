// Found first on the include path of the libraries that link Qt Core only: every Qt Gui header (and
// so every Qt Widgets one) includes this file, so such a header does not compile there.
#error "a Qt Gui or Qt Widgets header in a library that links Qt Core only"
