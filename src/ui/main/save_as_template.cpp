#include "ui/main/save_as_template.h"

#include "platform/log.h"

namespace Databases {

namespace {

std::optional<QString> notAvailable(const QString &source)
{
    MyLog::AddEntry(QStringLiteral("Info"),
                    QStringLiteral("Databases.SaveMailingAsTemplate: Saving the mailing of ") + source +
                        QStringLiteral(" as a template is not available yet."),
                    false);
    return std::nullopt;
}

} // namespace

std::optional<QString> SaveMailingAsTemplate(const QString &source)
{
    return notAvailable(source);
}

std::optional<QString> SaveMailingAsTemplate(const MailingDraft &, QLabel *)
{
    return notAvailable(QStringLiteral("WAddScheduledMailing"));
}

} // namespace Databases
