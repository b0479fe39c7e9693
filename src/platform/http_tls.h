#pragma once

#include <QSslConfiguration>

#include <optional>
#include <stop_token>

class QNetworkRequest;

// The TLS rules of every HTTP request the program makes (product page, package download, the about
// and newsletter pages, link checks): the certificate chain and the host name are always verified
// against the system CA store. Tests add their own CA through one setting, the environment variable
// ZELT_HTTP_CA_FILE, read here and nowhere else.
namespace zelt::platform {

// The system CAs, plus the certificates of ZELT_HTTP_CA_FILE when it is set; peer verification on.
QSslConfiguration httpTlsConfiguration();
// The same for work that may be stopped: nothing once stop is asked. Its pieces (the TLS library, the
// system CAs, the file's certificates) each load whole, so a stop asked while one loads is seen after it.
std::optional<QSslConfiguration> httpTlsConfiguration(std::stop_token stop);

// Applies httpTlsConfiguration() to request.
void applyHttpTls(QNetworkRequest &request);

} // namespace zelt::platform
