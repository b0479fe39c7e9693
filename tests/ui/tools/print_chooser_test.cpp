/*
 * Checks the result WPrintMailing::ShowMe returns: "Text" or "HTML" from BBAction1, chosen by
 * radio button, and "2" from BBAction2. Each case arms whenModal before calling ShowMe, because
 * ShowMe returns only after the window has closed. The third case shows that the text option is
 * selected again on every opening, even after an HTML choice.
 */
#include "tools_test_support.h"
#include "ui/tools/wprint_mailing.h"

#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

using zelt::test::child;

namespace {

TEST(WPrintMailing, returnsTextHtmlOrTwoAndStartsAfreshEachTime)
{
    struct Case
    {
        bool chooseHtml;
        const char *button;
        const char *expected;
    };
    const Case cases[] = {
        {false, "BBAction1", "Text"},
        {true, "BBAction1", "HTML"},
        {false, "BBAction1", "Text"}, // after an HTML choice the text body is chosen again
        {true, "BBAction2", "2"},
    };
    for (const Case &c : cases) {
        zelt::test::whenModal([&c](QWidget *window) {
            EXPECT_TRUE(child<QRadioButton>(window, "RBTextMessage")->isChecked());
            EXPECT_EQ(child<QWidget>(window, "Content")->size(), QSize(450, 148));
            if (c.chooseHtml)
                child<QRadioButton>(window, "RBHTMLMessage")->click();
            child<QPushButton>(window, c.button)->click();
        });
        EXPECT_EQ(WPrintMailing::ShowMe(), QString::fromLatin1(c.expected));
        EXPECT_EQ(WPrintMailing::current(), nullptr);
    }
}

} // namespace
