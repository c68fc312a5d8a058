#include "retrieval/DocumentDownloader.h"

#include <gmock/gmock.h>

#include "FakeSite.h"
#include "retrieval/DownloadSet.h"
#include "retrieval/RSSFeedProtocol.h"

namespace siftwell {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

constexpr const char* kSizeMessage =
    "Data size is larger than 2MB.  This can't be something I'm supposed to index.";

class Ends : public DownloadDelegate {
public:
    void downloaderFinished(const std::shared_ptr<DocumentDownloader>&,
                            DownloadError withError) override {
        codes.push_back(withError.code);
    }
    bool hasRoomForData() const override { return true; }

    std::vector<int> codes;
};

class DocumentDownloaderTest : public testing::Test {
protected:
    using Spaces = std::vector<ProtectionSpace>;

    // Loads the page; what the delegate was told, as "CODE message".
    std::string load(const std::string& address, const Reply& reply, const Spaces& spaces = {},
                     int authorization = 0) {
        m_site.page(address, reply);
        m_ends->codes.clear();
        m_downloader = std::make_shared<DocumentDownloader>(
            DocumentDownloader::Document{.url = *Url::parse(address), .acceptsPDF = m_acceptsPDF},
            m_ends, m_loader != nullptr ? *m_loader : m_site, authorization);
        m_downloader->run(spaces);
        EXPECT_EQ(m_ends->codes.size(), 1U) << address;
        return m_ends->codes.empty()
                   ? "not told"
                   : std::to_string(m_ends->codes[0]) + " " + m_downloader->error().value_or("");
    }

    static ProtectionSpace space(const std::string& host, const std::string& user,
                                 const char* password,
                                 AuthenticationMethod method = AuthenticationMethod::Default) {
        ProtectionSpace space{.host = host, .protocol = "https", .authenticationMethod = method};
        if (!user.empty()) {
            space.users.push_back({"somebody else", Secret("other")});
            space.users.push_back({user, std::nullopt});
            if (password != nullptr) space.users.back().password.emplace(password);
        }
        return space;
    }
    std::string authorizationSent(const std::string& address) {
        const HeaderFields headers = m_site.headersOf(address);
        const auto found = headers.find("Authorization");
        return found == headers.end() ? "" : found->second;
    }

    FakeSite m_site;
    URLLoader* m_loader = nullptr;
    bool m_acceptsPDF = false;
    std::shared_ptr<Ends> m_ends = std::make_shared<Ends>();
    std::shared_ptr<DocumentDownloader> m_downloader;
};

TEST_F(DocumentDownloaderTest, EveryStatusButFourIsASuccessWithItsBody) {
    for (const int status : {200, 206, 400, 404, 418, 500, 503}) {
        EXPECT_EQ(load("http://h/p", {.status = status, .body = "words"}), "0 ") << status;
        EXPECT_EQ(m_downloader->takeData(), "words");
        EXPECT_EQ(m_downloader->dataSize(), 0U);
    }
    for (const int status : {401, 403, 407, 410}) {
        EXPECT_EQ(load("http://h/p", {.status = status}),
                  "2 Request failed with HTTP status " + std::to_string(status) + ".");
        EXPECT_EQ(load("http://h/p", {.redirectFrom = status}),
                  "2 URL was redirected with HTTP status " + std::to_string(status) + ".");
    }
    EXPECT_EQ(load("http://h/p", {.redirectFrom = 302}), "0 ");
}

TEST_F(DocumentDownloaderTest, TooLargeAnAnnouncedOrUnannouncedBodyFails) {
    EXPECT_EQ(load("http://h/p", {.announced = 2'097'152}), "0 ");
    EXPECT_EQ(load("http://h/p", {.announced = 2'097'153}), std::string("2 ") + kSizeMessage);
    const std::string limit(64 << 20, 'x');
    EXPECT_EQ(load("http://h/p", {.body = limit, .isAnnounced = false}), "0 ");
    EXPECT_EQ(load("http://h/p", {.body = limit + "x", .isAnnounced = false}),
              std::string("2 ") + kSizeMessage);
    EXPECT_EQ(m_downloader->dataSize(), 0U);
    EXPECT_EQ(load("file:///p", {.body = limit + "x"}), "0 ");
}

TEST_F(DocumentDownloaderTest, OnlyTextsAndFeedsAreTakenFromTheWeb) {
    for (const char* type : {"text/html", "text/plain", "application/xml", "application/rss+xml",
                             "application/xhtml+text/odd"}) {
        EXPECT_EQ(load("http://h/p", {.type = type}), "0 ");
    }
    EXPECT_EQ(load("http://h/p", {.type = std::nullopt}), "0 ");
    for (const char* type : {"application/atom+xml", "application/pdf", "image/png"}) {
        EXPECT_EQ(load("http://h/p", {.type = type}),
                  std::string("2 Can't index document with MIME type of ") + type + ".");
        EXPECT_EQ(load("file:///p", {.type = type}), "0 ");
    }
    m_acceptsPDF = true;
    EXPECT_EQ(load("http://h/p", {.type = "application/pdf"}), "0 ");
}

TEST_F(DocumentDownloaderTest, FailuresOfTheLoadAreTold) {
    EXPECT_EQ(load("http://h/p", {.error = loadError::kTimedOut}),
              "2 Could not get data (error code -1001).");
    EXPECT_EQ(load("http://h/p", {.status = 401, .isChallenge = true}),
              "2 Connection error (authentication failed).");
    EXPECT_EQ(m_downloader->response()->statusCode, 401);
    EXPECT_EQ(load("http://h/p", {.body = ""}),
              "2 Could not get data (no further error information available).");
}

TEST_F(DocumentDownloaderTest, ACancelledOneReportsOnceAndGivesUpItsBytes) {
    m_site.page("http://h/p", {.isHeld = true});
    m_downloader = std::make_shared<DocumentDownloader>(
        DocumentDownloader::Document{.url = *Url::parse("http://h/p")}, m_ends, m_site, 0);
    m_downloader->run({});
    EXPECT_THAT(m_ends->codes, IsEmpty());
    m_downloader->cancel();
    m_downloader->cancel();
    EXPECT_THAT(m_ends->codes, ElementsAre(2));
    EXPECT_EQ(m_downloader->error(), "Download cancelled.");
    EXPECT_EQ(m_site.cancelled(), 1U);

    EXPECT_EQ(load("http://h/q", {}), "0 ");
    m_downloader->cancel();
    EXPECT_THAT(m_ends->codes, ElementsAre(0)) << "its end had been told";
    EXPECT_EQ(m_downloader->error(), "Download cancelled.");
    EXPECT_EQ(m_downloader->takeData(), "");
}

// Two sources have so many finished bytes that nobody may load on; one of them is cancelled.
TEST_F(DocumentDownloaderTest, RoomThatACancelMakesIsNoticed) {
    DownloadSet set(std::make_shared<WorkSignal>());
    const auto delegate = std::shared_ptr<DownloadDelegate>(&set, [](auto*) {});
    m_site.page("http://h/p", {.body = std::string(33 << 20, 'x'), .isAnnounced = false});
    for (const char* source : {"Kept", "Dropped"}) {
        EXPECT_TRUE(set.hasRoomForData());
        const auto downloader = std::make_shared<DocumentDownloader>(
            DocumentDownloader::Document{.url = *Url::parse("http://h/p"), .source = source},
            delegate, m_site, 0);
        set.add(downloader);
        downloader->run({});
    }
    EXPECT_FALSE(set.hasRoomForData());
    EXPECT_FALSE(set.takeNewRoom());
    for (const auto& claimed : set.claim("Dropped")) claimed->cancel();
    EXPECT_TRUE(set.takeNewRoom());
    EXPECT_FALSE(set.takeNewRoom()) << "it was taken";
    EXPECT_TRUE(set.hasAny("Kept"));
    EXPECT_FALSE(set.hasAny("Dropped"));
    EXPECT_EQ(set.takeFinished()->document().source, "Kept");
    EXPECT_EQ(set.takeFinished(), nullptr);
}

TEST_F(DocumentDownloaderTest, PasswordsAreSentOverHttpsToTheirHostAndOnlyWhenAllowed) {
    const auto spaces = [](const char* password, auto... method) {
        Spaces list;
        list.push_back(space("other", "u", "p"));
        list.push_back(space("h", "", nullptr));  // holds nothing
        list.push_back(space("h", "ann", password, method...));
        return list;
    };
    struct Case {
        const char* address;
        const char* password;
        int authorization;
        const char* sent;
    };
    for (const Case& each : {Case{"https://h/p", "key", 1, "Basic YW5uOmtleQ=="},
                             {"https://h/p", "keys", 1, "Basic YW5uOmtleXM="},
                             {"https://h/p", "key", 0, ""},
                             {"https://third/p", "key", 1, ""},
                             {"http://h/p", "key", 1, ""},
                             {"HTTPS://h/p", "key", 1, ""},
                             {"feed://h/p", "key", 1, ""}}) {
        EXPECT_EQ(load(each.address, {}, spaces(each.password), each.authorization), "0 ");
        EXPECT_EQ(authorizationSent(each.address), each.sent) << each.address << each.password;
    }
    const std::string failed = "2 Could not make a secure connection (authentication failed).";
    EXPECT_EQ(load("https://h/locked", {}, spaces(nullptr), 1), failed);
    EXPECT_EQ(load("https://h/locked", {}, spaces("key", AuthenticationMethod::Other), 1), failed);
    EXPECT_EQ(m_site.requests("https://h/locked"), 0);
}

TEST_F(DocumentDownloaderTest, AFeedIsLoadedFromItsHostAndPathOverHttp) {
    RSSFeedProtocol feeds(m_site);
    m_loader = &feeds;
    const std::map<std::string, std::string> sources = {
        {"feed://host/news.xml?page=2#top", "http://host/news.xml"},
        {"FEED://user:secret@host:8080/a%20b", "http://host/a%20b"},
        {"feed://host", "http://host/"},
        {"feed://another?q", "http://another/"},
        {"feed://[::1]:80/x", "http://[::1]/x"}};
    for (const auto& [feed, source] : sources) {
        m_site.page(source, {.status = 403, .type = "text/xml", .body = "feed"});
        EXPECT_EQ(load(feed, {}), "0 ") << feed;
        EXPECT_EQ(m_site.requests(source), 1) << feed;
        EXPECT_EQ(m_downloader->response()->url.absoluteString(), feed);
        EXPECT_EQ(m_downloader->response()->statusCode, 200) << "the server's is not passed on";
        EXPECT_EQ(m_downloader->takeData(), "feed");
    }
    for (const char* hostless : {"feed:news", "feed:///news"}) {
        EXPECT_EQ(load(hostless, {}), "2 Could not get data (error code -1008).");
    }
}

}  // namespace
}  // namespace siftwell
