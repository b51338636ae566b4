#include "platform/base/HttpClient.h"

#include "platform/base/CodePage.h"

#include <QList>
#include <QStringDecoder>

#include <curl/curl.h>

#include <optional>
#include <string>
#include <utility>

namespace {

void InitCurlOnce() {
    // curl_global_init is not thread-safe itself; a function-local static runs it exactly once.
    static const CURLcode initialised = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (initialised != CURLE_OK)
        throw THttpError(std::string("HTTP client could not start: ") + curl_easy_strerror(initialised));
}

struct TReply {
    QByteArray Body;
    bool TooLarge = false;
};

size_t AppendBody(char* data, size_t size, size_t count, void* target) {
    auto* reply = static_cast<TReply*>(target);
    const size_t bytes = size * count;
    if (reply->Body.size() + static_cast<qsizetype>(bytes) > THttpClient::MaxReplySize) {
        reply->TooLarge = true;
        return 0; // makes curl stop with a write error
    }
    reply->Body.append(data, static_cast<qsizetype>(bytes));
    return bytes;
}

// The charset parameter of a Content-Type value, without quotes; empty without one.
QByteArray CharsetOf(const QByteArray& contentType) {
    const QList<QByteArray> parts = contentType.split(';');
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const qsizetype equals = parts[i].indexOf('=');
        if (equals < 0 || parts[i].left(equals).trimmed().toLower() != "charset")
            continue;
        QByteArray value = parts[i].mid(equals + 1).trimmed();
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2).trimmed();
        return value;
    }
    return {};
}

std::optional<QString> StrictUtf8(const QByteArray& body) {
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder(body);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

void Check(CURLcode code) {
    if (code != CURLE_OK)
        throw THttpError(std::string("HTTP client setup failed: ") + curl_easy_strerror(code));
}

} // namespace

QString DecodeReplyText(const QByteArray& body, const QByteArray& contentType,
                        const QString& fallbackCodePage) {
    const QByteArray charset = CharsetOf(contentType);
    if (!charset.isEmpty()) {
        const QByteArray name = charset.toLower();
        if (name == "utf-8" || name == "utf8")
            return QString::fromUtf8(body);
        try {
            return TCodePage(QString::fromLatin1(charset)).ToUnicode(body);
        } catch (const std::runtime_error&) {
            // A charset that the system does not know: read as if none were named.
        }
    }
    if (const std::optional<QString> text = StrictUtf8(body))
        return *text;
    return TCodePage(fallbackCodePage).ToUnicode(body);
}

THttpClient::THttpClient(THttpOptions options) : FOptions(std::move(options)), FCurl(nullptr) {
    InitCurlOnce();
    FCurl = curl_easy_init();
    if (!FCurl)
        throw THttpError("HTTP client could not start");
}

THttpClient::~THttpClient() {
    curl_easy_cleanup(static_cast<CURL*>(FCurl));
}

QString THttpClient::Get(const QString& url) {
    CURL* curl = static_cast<CURL*>(FCurl);
    curl_easy_reset(curl);
    TReply reply;
    char errorText[CURL_ERROR_SIZE] = {};
    const QByteArray urlBytes = url.toUtf8();
    const QByteArray caFile = FOptions.CaFile.toLocal8Bit();

    Check(curl_easy_setopt(curl, CURLOPT_URL, urlBytes.constData()));
    Check(curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L));
    // HTTPS only. A redirect is not followed: the reply comes from the server asked or not at all.
    Check(curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https"));
    Check(curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L));
    Check(curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L));
    Check(curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L));
    if (!caFile.isEmpty())
        Check(curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.constData()));
    Check(curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, FOptions.ConnectTimeoutMs));
    Check(curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, FOptions.TotalTimeoutMs));
    // Time-outs without signals: the program may have other threads.
    Check(curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L));
    Check(curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, AppendBody));
    Check(curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply));
    Check(curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText));

    const CURLcode result = curl_easy_perform(curl);
    // The error buffer belongs to this call only.
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
    if (reply.TooLarge)
        throw THttpError("HTTP reply larger than " + std::to_string(MaxReplySize) + " bytes");
    if (result != CURLE_OK) {
        // The error text names the failure (host, certificate, time-out), never the URL itself.
        std::string message = std::string("HTTP request failed: ") + curl_easy_strerror(result);
        if (errorText[0] != '\0')
            message += std::string(" (") + errorText + ")";
        throw THttpError(message);
    }
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    // Only a 200 reply carries the body asked for; a redirect's or another status's body is not it.
    if (status != 200)
        throw THttpError("HTTP request failed with status " + std::to_string(status));
    const char* contentType = nullptr;
    curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &contentType);
    return DecodeReplyText(reply.Body, contentType ? QByteArray(contentType) : QByteArray(),
                           FOptions.FallbackCodePage);
}
