#include "platform/http_tls.h"

#include <QNetworkRequest>
#include <QSslCertificate>

namespace zelt::platform {

QSslConfiguration httpTlsConfiguration()
{
    return *httpTlsConfiguration(std::stop_token());
}

std::optional<QSslConfiguration> httpTlsConfiguration(std::stop_token stop)
{
    // The first configuration loads the TLS library, and the system CAs are read from disk: each may take
    // long on a busy machine, so a stop is looked for before and after each.
    if (stop.stop_requested())
        return std::nullopt;
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
    const QString caFile = qEnvironmentVariable("ZELT_HTTP_CA_FILE");
    if (!caFile.isEmpty() && !stop.stop_requested()) {
        QList<QSslCertificate> authorities = QSslConfiguration::systemCaCertificates();
        if (!stop.stop_requested()) {
            authorities += QSslCertificate::fromPath(caFile);
            configuration.setCaCertificates(authorities);
        }
    }
    if (stop.stop_requested())
        return std::nullopt;
    return configuration;
}

void applyHttpTls(QNetworkRequest &request)
{
    request.setSslConfiguration(httpTlsConfiguration());
}

} // namespace zelt::platform
