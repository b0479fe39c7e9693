#pragma once

#include <QSslConfiguration>

class QNetworkRequest;

// The TLS rules of every HTTP request the program makes (product page, package download, the about
// and newsletter pages, link checks): the certificate chain and the host name are always verified
// against the system CA store. Tests add their own CA through one setting, the environment variable
// ZELT_HTTP_CA_FILE, read here and nowhere else.
namespace zelt::platform {

// The system CAs, plus the certificates of ZELT_HTTP_CA_FILE when it is set; peer verification on.
QSslConfiguration httpTlsConfiguration();

// Applies httpTlsConfiguration() to request.
void applyHttpTls(QNetworkRequest &request);

} // namespace zelt::platform
