#include "platform/http_tls.h"

#include <QNetworkRequest>
#include <QSslCertificate>

namespace zelt::platform {

QSslConfiguration httpTlsConfiguration()
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
    const QString caFile = qEnvironmentVariable("ZELT_HTTP_CA_FILE");
    if (!caFile.isEmpty()) {
        QList<QSslCertificate> authorities = QSslConfiguration::systemCaCertificates();
        authorities += QSslCertificate::fromPath(caFile);
        configuration.setCaCertificates(authorities);
    }
    return configuration;
}

void applyHttpTls(QNetworkRequest &request)
{
    request.setSslConfiguration(httpTlsConfiguration());
}

} // namespace zelt::platform
