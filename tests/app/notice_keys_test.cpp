#include "app_test_support.h"
#include "desktop_windows.h"

#include <QProcess>
#include <QScopeGuard>

#include <ostream>
#include <vector>

namespace {

// A key the owner presses on the display's keyboard ("" for none: the window has just opened) and what the
// window reports after it (notice_on_display.cpp).
struct Step
{
    const char *key;
    std::vector<const char *> reports;
};

// A notice window of the program, shown alone on the tests' X display, answered key by key.
struct KeysCase
{
    const char *name;
    const char *window; // the argument of notice_on_display
    const char *title;
    std::vector<Step> steps;
};

// Test names and failure messages show the row by its name.
void PrintTo(const KeysCase &row, std::ostream *out)
{
    *out << row.name;
}

const char *const kNotification = "Notification";
const char *const kError = "Software Error Notification";

const KeysCase kCases[] = {
    // A notice that only informs opens with the keyboard on its one button; Return, Space and Escape answer
    // it.
    {"noticeAnsweredByReturn", "notice", kNotification, {{"", {"focus BBAction"}}, {"Return", {"answer 1"}}}},
    {"noticeAnsweredBySpace", "notice", kNotification, {{"", {"focus BBAction"}}, {"space", {"answer 1"}}}},
    {"noticeAnsweredByEscape", "notice", kNotification, {{"", {"focus BBAction"}}, {"Escape", {"answer 1"}}}},
    // Select All and Copy leave the keyboard on the button it was on, which Space then presses.
    {"noticeAnsweredBySpaceAfterACopy",
     "notice",
     kNotification,
     {{"", {"focus BBAction"}},
      {"Control+a", {}},
      {"Control+c", {"copied the message"}},
      {"space", {"answer 1"}}}},
    // The message's area had the keyboard when the notice was last answered: the next one opens on its button
    // all the same, and Return answers it.
    {"noticeOpensOnItsButtonAfterTheMessageHadTheKeys",
     "notice-long",
     kNotification,
     {{"", {"focus BBAction"}},
      {"Tab", {"focus LMessageArea"}},
      {"Escape", {"answer 1", "focus BBAction"}},
      {"Return", {"answer 1"}}}},
    // A question opens with the keyboard on its last button, the one that abandons, so that no stray key goes
    // ahead; neither Return nor Escape answers it for the owner: only a pressed button does.
    {"questionAnsweredOnlyByItsButtons",
     "question",
     kNotification,
     {{"", {"focus BBAction2"}},
      {"Return", {}},
      {"Escape", {}},
      {"Tab", {"focus BBAction1"}},
      {"space", {"answer 1"}}}},
    {"questionAbandonedBySpaceAfterACopy",
     "question",
     kNotification,
     {{"", {"focus BBAction2"}},
      {"Control+a", {}},
      {"Control+c", {"copied the message"}},
      {"space", {"answer 2"}}}},
    // A message that scrolls comes after the buttons that act and before the one that abandons: from the
    // message, the keyboard goes on to abandoning, also after a copy.
    {"questionWithAMessageThatScrolls",
     "question-long",
     kNotification,
     {{"", {"focus BBAction2"}},
      {"Tab", {"focus BBAction1"}},
      {"Tab", {"focus LMessageArea"}},
      {"Control+a", {}},
      {"Control+c", {"copied the message"}},
      {"Tab", {"focus BBAction2"}},
      {"space", {"answer 2"}}}},
    {"choiceAnsweredOnlyByItsButtons",
     "choice",
     kNotification,
     {{"", {"focus BBAction3"}},
      {"Return", {}},
      {"Escape", {}},
      {"Tab", {"focus BBAction1"}},
      {"Tab", {"focus BBAction2"}},
      {"space", {"answer 2"}}}},
    {"choiceWithAMessageThatScrolls",
     "choice-long",
     kNotification,
     {{"", {"focus BBAction3"}},
      {"Tab", {"focus BBAction1"}},
      {"Tab", {"focus BBAction2"}},
      {"Tab", {"focus LMessageArea"}},
      {"Tab", {"focus BBAction3"}},
      {"space", {"answer 3"}}}},
    // The error window's keys go BBCancel, BBQuit, then to the message's area only while its text scrolls,
    // and from there back to BBCancel; Select All and Copy take the whole message wherever the keyboard is,
    // and leave it there.
    {"errorWithAMessageThatFits",
     "error",
     kError,
     {{"", {"focus BBCancel"}},
      {"Tab", {"focus BBQuit"}},
      {"Tab", {"focus BBCancel"}},
      {"Control+a", {}},
      {"Control+c", {"copied the message"}},
      {"space", {"closed"}}}},
    {"errorWithAMessageThatScrolls",
     "error-long",
     kError,
     {{"", {"focus BBCancel"}},
      {"Tab", {"focus BBQuit"}},
      {"Tab", {"focus LMessageArea"}},
      {"Control+a", {}},
      {"Control+c", {"copied the message"}},
      {"Tab", {"focus BBCancel"}}}},
    // The fatal-error window: its one button, then the area only while its text scrolls.
    {"fatalWithATextThatFits",
     "fatal",
     kError,
     {{"", {"focus BBQuit"}}, {"Tab", {}}, {"Control+a", {}}, {"Control+c", {"copied the message"}}}},
    {"fatalWithATextThatScrolls",
     "fatal-large",
     kError,
     {{"", {"focus BBQuit"}}, {"Tab", {"focus LMessageArea"}}, {"Tab", {"focus BBQuit"}}}},
};

class NoticeKeys : public zelt::test::AppTest, public ::testing::WithParamInterface<KeysCase>
{
};

TEST_P(NoticeKeys, answerTheKeysOfTheDisplay)
{
    const KeysCase &row = GetParam();
    ASSERT_TRUE(zelt::test::desktopAvailable())
        << "no X display: run the tests under xvfb-run, as tools/test.sh does";
    QProcess window;
    zelt::test::startProgramOnDisplay(window, QStringLiteral(ZELT_NOTICE_ON_DISPLAY), home.path(),
                                      QProcessEnvironment::systemEnvironment(),
                                      {QString::fromLatin1(row.window)});
    ASSERT_TRUE(window.waitForStarted(zelt::test::kStateWaitMs));
    const auto end = qScopeGuard([&window] { zelt::test::killProgram(window); });
    QStringList seen;
    QStringList expected;
    for (const Step &step : row.steps) {
        if (*step.key) {
            ASSERT_TRUE(zelt::test::pressKey(window.processId(), QString::fromLatin1(row.title),
                                             QString::fromLatin1(step.key)))
                << "the window has not the keyboard for " << step.key;
        }
        for (const char *report : step.reports)
            expected.append(QString::fromLatin1(report));
        zelt::test::waitFor([&] {
            while (window.canReadLine())
                seen.append(QString::fromUtf8(window.readLine()).trimmed());
            return seen.size() >= expected.size();
        });
        ASSERT_EQ(seen.mid(0, expected.size()), expected) << "after the key " << step.key << "\n"
                                                          << window.readAllStandardError().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, NoticeKeys, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
