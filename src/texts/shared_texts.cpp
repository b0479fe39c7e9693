/*
 * Builds the one list of every shared text constant and a key lookup over it, and defines each
 * module's getters. All of these are expanded from the same X-macro tables, so list, lookup and
 * getters stay in step. sharedTexts() expands the four tables in a fixed order. textByKey()
 * indexes that list on its first call and resolves a hit through lookup.
 */
#include "texts/shared_texts.h"

#include "texts/say1.h"
#include "texts/say_configuration.h"
#include "texts/say_project.h"
#include "texts/say_threads.h"

#include <QHash>

namespace zelt::texts {

QList<TextEntry> sharedTexts()
{
// Stringizes owner and name, and adjacent literals join at compile time: owner Say1 and name
// Cancel give the owner "Say1" and the key "Say1.Cancel".
#define ZELT_TEXT_ENTRY(Owner, Name, English) TextEntry{#Owner, #Owner "." #Name, English},
#define ZELT_SAY1_ENTRY(Name, English) ZELT_TEXT_ENTRY(Say1, Name, English)
#define ZELT_SAYPROJECT_ENTRY(Name, English) ZELT_TEXT_ENTRY(SayProject, Name, English)
#define ZELT_SAYCONFIGURATION_ENTRY(Name, English) ZELT_TEXT_ENTRY(SayConfiguration, Name, English)
#define ZELT_SAYTHREADS_ENTRY(Name, English) ZELT_TEXT_ENTRY(SayThreads, Name, English)
    return {
        ZELT_SAY1_TEXTS(ZELT_SAY1_ENTRY)
        ZELT_SAYPROJECT_TEXTS(ZELT_SAYPROJECT_ENTRY)
        ZELT_SAYCONFIGURATION_TEXTS(ZELT_SAYCONFIGURATION_ENTRY)
        ZELT_SAYTHREADS_TEXTS(ZELT_SAYTHREADS_ENTRY)
    };
}

std::optional<QString> textByKey(const QString &key)
{
    // Built once, on the first call, by a function-local static. If two entries share a key,
    // QHash::insert keeps the later one.
    static const QHash<QString, TextEntry> byKey = [] {
        QHash<QString, TextEntry> entries;
        for (const TextEntry &entry : sharedTexts())
            entries.insert(QString::fromUtf8(entry.key), entry);
        return entries;
    }();
    const auto found = byKey.constFind(key);
    if (found == byKey.constEnd())
        return std::nullopt;
    // Unlike the getters, passes no language argument, so the text comes in the current language.
    return lookup(found->owner, found->key, found->english);
}

} // namespace zelt::texts

// The getters: each asks the lookup under its own key with its English default.
#define ZELT_TEXT_GETTER(Owner, Name, English)                                                         \
    QString Name(const QString &language)                                                              \
    {                                                                                                  \
        return zelt::texts::lookup(#Owner, #Owner "." #Name, English, language);                       \
    }

namespace Say1 {
// Binds the owner for this module, so the shared getter macro gets the three arguments it needs.
#define ZELT_SAY1_GETTER(Name, English) ZELT_TEXT_GETTER(Say1, Name, English)
ZELT_SAY1_TEXTS(ZELT_SAY1_GETTER)
} // namespace Say1

namespace SayProject {
#define ZELT_SAYPROJECT_GETTER(Name, English) ZELT_TEXT_GETTER(SayProject, Name, English)
ZELT_SAYPROJECT_TEXTS(ZELT_SAYPROJECT_GETTER)
} // namespace SayProject

namespace SayConfiguration {
#define ZELT_SAYCONFIGURATION_GETTER(Name, English) ZELT_TEXT_GETTER(SayConfiguration, Name, English)
ZELT_SAYCONFIGURATION_TEXTS(ZELT_SAYCONFIGURATION_GETTER)
} // namespace SayConfiguration

namespace SayThreads {
#define ZELT_SAYTHREADS_GETTER(Name, English) ZELT_TEXT_GETTER(SayThreads, Name, English)
ZELT_SAYTHREADS_TEXTS(ZELT_SAYTHREADS_GETTER)
} // namespace SayThreads
