#pragma once
// One HTTPS GET over libcurl. The peer's certificate and host name are always verified; tests
// point the client at their own CA with CaFile.
#include <QString>

#include <stdexcept>

// Any failure of a request: transport, TLS, time-out or an HTTP status other than 200. The
// message names the failure only, never the URL's user part or any other secret.
class THttpError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct THttpOptions {
    QString CaFile;                // CA certificates in PEM; empty: the system's store
    long ConnectTimeoutMs = 10000; // to set up the connection
    long TotalTimeoutMs = 30000;   // for the whole request, the connection included
    QString FallbackCodePage = {}; // of a reply that names no charset and is not UTF-8; empty: the default
};

// The text of a reply body: in the charset that its Content-Type names; without one (or with one
// nobody knows) in UTF-8 when the body is valid UTF-8, else in the fallback code page.
QString DecodeReplyText(const QByteArray& body, const QByteArray& contentType,
                        const QString& fallbackCodePage);

class THttpClient {
public:
    explicit THttpClient(THttpOptions options = {});
    ~THttpClient();
    THttpClient(const THttpClient&) = delete;
    THttpClient& operator=(const THttpClient&) = delete;

    // The body of a 200 reply to an HTTPS GET as text (DecodeReplyText); a redirect is not followed.
    QString Get(const QString& url);

    // Larger replies fail rather than fill the memory.
    static constexpr qsizetype MaxReplySize = 1 << 20;

private:
    THttpOptions FOptions;
    void* FCurl; // CURL*, kept out of the header
};
