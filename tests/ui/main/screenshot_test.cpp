#include "ui/common/controls.h"
#include "ui/main/wmain.h"

#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

namespace {

// Pictures of the nine pages for a person to look at (not compared with anything): written to the
// build folder, or to ZELT_WMAIN_SCREENSHOTS when set (tools/wmain-screenshots.sh runs this under Xvfb).
TEST(WMainScreenshots, eachPageIsWrittenAsAPicture)
{
    const QString folder = qEnvironmentVariableIsSet("ZELT_WMAIN_SCREENSHOTS")
                               ? qEnvironmentVariable("ZELT_WMAIN_SCREENSHOTS")
                               : QStringLiteral(ZELT_WMAIN_SCREENSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(folder));
    WMain window;
    window.show();
    for (int page = 1; page <= 9; ++page) {
        window.TPContents()->setValue(page - 1);
        const QImage picture = window.grab().toImage();
        const QString file = QDir(folder).filePath(QStringLiteral("wmain-page-%1.png").arg(page));
        EXPECT_EQ(picture.size(), window.size());
        EXPECT_TRUE(picture.save(file)) << file.toStdString();
    }
}

} // namespace
