// The one port rule that the settings window, the settings import, the engines and every client share.

#include "platform/mail/server_port.h"

#include <gtest/gtest.h>

namespace zelt::platform::mail {
namespace {

TEST(ServerPort, takesAWholeNumberFrom1To65535AndWrapsNothing)
{
    const struct
    {
        const char *text;
        int port; // 0: refused
    } cases[] = {
        {"0", 0},
        {"1", 1},
        {"25", 25},
        {"65535", 65535},
        {"65536", 0},
        {"65561", 0},
        {"99999", 0},
        {"-1", 0},
        {"", 0},
        {"25a", 0},
        {"0110", 110},
        {" 25", 0},
        {"25 ", 0},
        {"+25", 0},
        {"4294967321", 0},
        {"99999999999999999999999", 0},
        {"\xd9\xa2\xd9\xa5", 0}, // Arabic-Indic "25"
    };
    for (const auto &c : cases) {
        EXPECT_EQ(serverPort(QString::fromUtf8(c.text)), c.port) << '"' << c.text << '"';
        if (c.port != 0) {
            EXPECT_TRUE(isServerPort(c.port)) << c.port;
        }
    }
    // The numbers a client may be handed directly.
    for (const int port : {0, -1, 65536, 99999, 34463 + 65536})
        EXPECT_FALSE(isServerPort(port)) << port;
}

} // namespace
} // namespace zelt::platform::mail
