#pragma once

#include <QList>
#include <QString>

// Every text the user sees is a named constant with an English default, looked up at run time
// under "Owner.Name" in the current language through Qt's translation system:
// QCoreApplication::translate(owner, englishDefault, "Owner.Name"). The owner is the translation
// context and the full key the disambiguation, so two constants with the same English text stay
// two entries for a translator. Without a translation the English default comes back unchanged.
namespace zelt::texts {

// One constant of a text table.
struct TextEntry
{
    const char *owner;   // "Say1", "SayProject", "WLogMessage" ...
    const char *key;     // "Say1.Okay"
    const char *english; // the English default, UTF-8
};

// The text of one constant in the current language, or its English default when no translation is
// installed. The language argument is accepted for the getters' sake; only the current language
// (the installed translators) is honoured.
QString lookup(const char *owner, const char *key, const char *englishDefault, const QString &language = QString());

} // namespace zelt::texts

// Helper for a text table written as an X-macro list of X(Name, "English default") rows:
// ZELT_TEXTS_DECLARE declares one getter per row (in the module's namespace); shared_texts.cpp defines
// the getters of the shared modules and lists their rows in sharedTexts().
#define ZELT_TEXT_GETTER_DECLARATION(Name, English) QString Name(const QString &language = QString());
#define ZELT_TEXTS_DECLARE(LIST) LIST(ZELT_TEXT_GETTER_DECLARATION)
