// Proxies as users enter them (host:port and the URL forms, with logins), where their kinds
// and logins are kept (`:PROXY_KINDS` in `data`, the logins file beside it), and that a
// `data` without other kinds reads and writes as before.
#include "settings/proxy_url.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "runtime/runtime.h"
#include "settings/config_file.h"
#include "settings/list_commands.h"
#include "settings/proxy_logins_file.h"
#include "settings/upstream_rows.h"
#include "support/recording_front_end.h"
#include "support/temp_dir.h"
#include "texts.h"

namespace korvanel {
namespace {

using testing::ReadFile;
using testing::WriteFile;

struct UrlCase {
    const char* typed;
    ProxyUrlParse parse;
    UpstreamKind kind;
    const char* address;
    const char* user;  // nullptr: no login
    const char* password;
};

TEST(ProxyUrl, TheFormsUsersPaste) {
    using enum ProxyUrlParse;
    using enum UpstreamKind;
    const UrlCase cases[] = {
        {"proxy.example.net:3128", kParsed, kHttp, "proxy.example.net:3128"},
        {"http://10.0.0.1:8080/", kParsed, kHttp, "10.0.0.1:8080"},
        {"HTTP://u:p@h:1", kParsed, kHttp, "h:1", "u", "p"},
        {"socks5://127.0.0.1:9050", kParsed, kSocks5, "127.0.0.1:9050"},
        {"socks5h://bob:p%40ss@h.example:1080", kParsed, kSocks5, "h.example:1080", "bob", "p@ss"},
        {"socks5://bob:a@b:c@h:1", kParsed, kSocks5, "h:1", "bob", "a@b:c"},
        {"socks5://bob@h:1", kParsed, kSocks5, "h:1", "bob", ""},
        {"socks4://id@h:1080", kParsed, kSocks4a, "h:1080", "id", ""},
        {"socks4a://h:1080  ", kParsed, kSocks4a, "h:1080"},
        {"socks4a://id:pw@h:1080", kBadLogin},
        {"socks5://:pw@h:1", kBadLogin},
        {"socks5://u%3Ax:pw@h:1", kBadLogin},
        {"socks5://u:p%0d@h:1", kBadLogin},
        {"socks5://u:p%4@h:1", kBadLogin},
        {"https://h:1", kMalformed},
        {"socks5://h", kMalformed},
        {"socks5://h:1/path", kMalformed},
        {"socks5://:1", kMalformed},
        {"socks5://h h:1", kMalformed},
        {"socks5://[::1]:1080", kMalformed},
        {"h:8080:1", kMalformed},
    };
    for (const UrlCase& c : cases) {
        SCOPED_TRACE(c.typed);
        ProxyUrl url;
        ASSERT_EQ(ParseProxyUrl(c.typed, url), c.parse);
        if (c.parse != kParsed) continue;
        EXPECT_EQ(url.kind, c.kind);
        EXPECT_EQ(url.address, c.address);
        EXPECT_EQ(url.has_login, c.user != nullptr);
        if (c.user != nullptr) {
            EXPECT_EQ(url.user, c.user);
            EXPECT_EQ(url.password, c.password);
        }
    }
    ProxyUrl url;
    const std::string longest(kMaxLoginFieldLength, 'x');
    EXPECT_EQ(ParseProxyUrl("socks5://" + longest + ":" + longest + "@h:1", url), kParsed);
    EXPECT_EQ(ParseProxyUrl("socks5://" + longest + "x:p@h:1", url), kBadLogin);
}

class ProxyKeeping : public ::testing::Test {
  protected:
    int Add(const std::string& typed) {
        ProxyUrl url;
        if (ParseProxyUrl(typed, url) != ProxyUrlParse::kParsed) return -1;
        return AddProxyUrlCommand(rt, url);
    }
    std::string Data() { return ReadFile(dir.file("data")); }

    testing::TempDir dir;
    testing::RecordingFrontEnd front;
    Runtime rt{front, dir.path()};
};

TEST_F(ProxyKeeping, KindsStandAfterTheEndAndLoginsInAPrivateFile) {
    ASSERT_EQ(ReadConfiguration(rt), 1);
    ASSERT_EQ(WriteConfiguration(rt), 1);
    // Plain HTTP rows leave `data` as it always was, and make no logins file.
    ASSERT_EQ(Add("proxy.example.net:3128"), 1);
    ASSERT_EQ(WriteConfiguration(rt), 1);
    EXPECT_EQ(Data().find(":PROXY_KINDS"), std::string::npos);
    EXPECT_EQ(Data().substr(Data().size() - 6), ":END\r\n");
    EXPECT_NE(::access(dir.file(kLoginsFileName).c_str(), F_OK), 0);

    ASSERT_EQ(Add("socks5://alice:pa ss@tor.example:9050"), 1);
    ASSERT_EQ(Add("socks4a://relay.example:1080"), 1);
    ASSERT_EQ(Add("http://carol:sq@proxy.example.net:3128"), 1);
    ASSERT_EQ(UseProxyCommand(rt, 1), 1);
    ASSERT_EQ(WriteConfiguration(rt), 1);
    const std::string data = Data();
    EXPECT_NE(data.find(":END\r\n:PROXY_KINDS\r\ntor.example:9050 socks5\r\n"
                        "relay.example:1080 socks4a\r\n"),
              std::string::npos)
        << data;
    EXPECT_EQ(data.find("pa ss"), std::string::npos);
    EXPECT_EQ(data.find("alice"), std::string::npos);
    struct stat info {};
    ASSERT_EQ(::stat(dir.file(kLoginsFileName).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(ReadFile(dir.file(kLoginsFileName)),
              "tor.example:9050 alice:pa ss\r\nproxy.example.net:3128 carol:sq\r\n");

    // Read back: the kinds by address, the one in use, the logins.
    testing::RecordingFrontEnd front2;
    Runtime again(front2, dir.path());
    ASSERT_EQ(ReadConfiguration(again), 1);
    EXPECT_EQ(again.settings.proxy_kind, UpstreamKind::kSocks5);
    EXPECT_EQ(again.settings.proxies.at(2)->upstream, UpstreamKind::kSocks4a);
    EXPECT_EQ(again.settings.proxies.at(0)->upstream, UpstreamKind::kHttp);
    ASSERT_NE(again.settings.LoginOf("proxy.example.net:3128"), nullptr);
    EXPECT_EQ(again.settings.LoginOf("tor.example:9050")->password, "pa ss");
    EXPECT_EQ(FormatConfiguration(again.settings), FormatConfiguration(rt.settings));

    // Deleting the last row of an address drops its login; the file follows at the save.
    ASSERT_EQ(DeleteProxyCommand(rt, 3), 1);
    ASSERT_EQ(DeleteProxyCommand(rt, 0), 1);
    ASSERT_EQ(WriteConfiguration(rt), 1);
    EXPECT_EQ(ReadFile(dir.file(kLoginsFileName)), "tor.example:9050 alice:pa ss\r\n");
}

TEST_F(ProxyKeeping, ALoginsFileOthersMayReadIsNotUsedNorWrittenOver) {
    const std::string logins = dir.file(kLoginsFileName);
    constexpr std::size_t npos = std::string::npos;
    enum class Place { kFile, kLink, kOthersFile };
    struct Case {
        const char* name;
        const char* text;
        int mode;
        bool used;
        Place place = Place::kFile;
    };
    const Case cases[] = {
        {"private", "# mine\nh:1 u:p w\n\n", 0600, true},
        {"readable by the group", "h:1 u:p\n", 0640, false},
        {"writable by others", "h:1 u:p\n", 0602, false},
        {"a line without a login", "h:1 u:p\nh:2\n", 0600, false},
        // A private file of the user's elsewhere, reached through a link in the file's place.
        {"through a link", "h:1 u:p\n", 0600, false, Place::kLink},
        {"another user's", "h:1 u:p\n", 0600, false, Place::kOthersFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::unlink(logins.c_str());
        const std::string file = c.place == Place::kLink ? dir.file("elsewhere") : logins;
        WriteFile(file, c.text);
        ASSERT_EQ(::chmod(file.c_str(), static_cast<mode_t>(c.mode)), 0);
        if (c.place == Place::kLink) {
            ASSERT_EQ(::symlink(file.c_str(), logins.c_str()), 0);
        }
        if (c.place == Place::kOthersFile) {
            ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
        }
        testing::RecordingFrontEnd front2;
        Runtime fresh(front2, dir.path());
        ASSERT_EQ(ReadConfiguration(fresh), 1);
        EXPECT_EQ(fresh.settings.LoginOf("h:1") != nullptr, c.used);
        if (c.used) {
            EXPECT_EQ(fresh.settings.LoginOf("h:1")->password, "p w");
        }
        EXPECT_EQ(fresh.config_save.logins_problem.empty(), c.used);
        const std::string& problem = fresh.config_save.logins_problem;
        if (c.mode != 0600) {
            EXPECT_TRUE(problem.starts_with(text::kLoginsReadableByOthers));
        }
        if (c.place == Place::kLink) {
            EXPECT_NE(problem.find(text::kTrustFileLink), npos);
        }
        if (c.place == Place::kOthersFile) {
            EXPECT_NE(problem.find(text::kTrustFileNotOwned), npos);
        }
        // A login added now is used, but the file the user must mend is left as it is.
        SetLoginOfAddress(fresh.settings, "h:3", "v", "q");
        ASSERT_EQ(WriteConfiguration(fresh), 1);
        EXPECT_EQ(ReadFile(logins).find("h:3") != std::string::npos, c.used);
    }
}

}  // namespace
}  // namespace korvanel
