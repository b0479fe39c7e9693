/*
 * Finds and installs the Qt translation file. A function-static slot owns the translator that
 * installTranslation put in, so that a later call can remove it from the application before
 * loading another.
 */
#include "texts/translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocale>
#include <QTranslator>

#include <memory>

namespace zelt::texts {

namespace {

std::unique_ptr<QTranslator> &installedTranslator()
{
    static std::unique_ptr<QTranslator> translator;
    return translator;
}

} // namespace

QString translationsFolder()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations"));
}

bool installTranslation(const QString &folder)
{
    if (!QCoreApplication::instance())
        return false;
    std::unique_ptr<QTranslator> &installed = installedTranslator();
    // The old translator goes before the new load is tried. A failed load therefore leaves
    // English, not the previous language.
    if (installed) {
        QCoreApplication::removeTranslator(installed.get());
        installed.reset();
    }
    auto translator = std::make_unique<QTranslator>();
    // Tries the user's languages in order of preference, e.g. zelt_de_CH.qm, then zelt_de.qm.
    if (!translator->load(QLocale(), QStringLiteral("zelt"), QStringLiteral("_"), folder))
        return false;
    if (!QCoreApplication::installTranslator(translator.get()))
        return false;
    installed = std::move(translator);
    return true;
}

} // namespace zelt::texts
