#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

namespace zelt::sql {
class Connection;
}
namespace zelt::platform {
class SharedDictionary;
}

namespace GlobalGUI {

// The 28 command tags in their fixed order, "<.EMailAddress>" first and "<.FoundErrors>" last. Every
// command-tag menu and the command-block builder list them in this order; a fresh list on every call.
QStringList GetCommandTags();

} // namespace GlobalGUI

namespace Mails {

// The command-tag contents of one message: the value of each command tag. Having no entry is not the
// same as having the empty value: tag replacement removes a tag whose value is empty and leaves a tag
// that has no entry. Entries keep the order in which they were first set.
class CommandTagsContents
{
public:
    // Sets the value of tag, appending a new entry when the tag has none yet.
    void set(const QString &tag, const QString &value);
    bool contains(const QString &tag) const { return find(tag) != nullptr; }
    // The value of tag; empty when it has no entry.
    QString value(const QString &tag) const;
    // The value of tag, or null when it has no entry. Valid until the contents change.
    const QString *find(const QString &tag) const;
    qsizetype size() const { return m_entries.size(); }
    const QList<std::pair<QString, QString>> &entries() const { return m_entries; }

private:
    QList<std::pair<QString, QString>> m_entries;
};

// Where the contents are read from besides the configuration and the clock.
struct CommandTagsSources
{
    // The caller thread's connections; null means the GUI thread's App::DBUserProfiles() and
    // App::DBMailingLists(). A caller inside a write transaction passes its own connection so that the
    // profile it has just written is seen.
    zelt::sql::Connection *userProfiles = nullptr;
    zelt::sql::Connection *mailingLists = nullptr;
    // The hand-over dictionary of the latest remote-management run, or null before the first run since
    // the program was started; only then is "<.FoundErrors>" left without an entry.
    const zelt::platform::SharedDictionary *remoteManagementCommunication = nullptr;
};

// The command-tag contents for one recipient address and one list label (empty: no list).
// Normal form: the profile row of the address and the list row of the label (both looked up with bound
// values; a missing row gives empty values), the configured addresses, the date and time of this moment,
// the command-mail links and subject lines built from address and label (the confirmation ones with
// their token), and "<.FoundErrors>" as described for CommandTagsSources. Preview form: all 28 tags,
// each with its own text followed by "Okay" (Say1.Okay); nothing is read.
// False when a lookup fails outright: the error is logged and shown, and *error says why.
bool CreateCommandTagsContents(bool preview, const QString &address, const QString &listLabel,
                               CommandTagsContents &contents, const CommandTagsSources &sources = {},
                               QString *error = nullptr);

} // namespace Mails
