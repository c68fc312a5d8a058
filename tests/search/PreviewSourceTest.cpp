#include "search/PreviewSource.h"

#include "indexers/IndexerFixture.h"
#include "search/ResultActions.h"

namespace siftwell {
namespace {

class PreviewSourceTest : public IndexerFixture {
protected:
    // What a cache would read.
    class Cache : public SiftwellIndexer {
    public:
        using SiftwellIndexer::SiftwellIndexer;
        std::optional<CachedData> dataFromCache(const std::string& objectPath) override {
            if (objectPath.ends_with("gone")) return std::nullopt;
            return CachedData{objectPath, "text/plain", "utf-16"};
        }
    };

    // "type charset bytes" or the address to be loaded.
    std::string preview(const std::string& url, const std::string& cachePath = "",
                        const std::string& indexer = "Cache") {
        ResultRow row;
        row.url = url;
        row.cachePath = cachePath;
        row.indexer = indexer;
        const auto preview =
            previewOf(row, [this](const std::string& name, std::shared_ptr<SearchItemRecord> item) {
                return name == "Cache"
                           ? std::make_unique<Cache>(surroundings(), std::move(item), name)
                           : makeIndexer(name, surroundings(), std::move(item));
            });
        if (!preview) return "none";
        if (const Url* address = std::get_if<Url>(&*preview)) return address->absoluteString();
        const auto& bytes = std::get<PreviewBytes>(*preview);
        EXPECT_EQ(bytes.baseURL.absoluteString(), url);
        return bytes.mimeType.value_or("-") + " " + bytes.textEncodingName.value_or("-") + " " +
               bytes.bytes;
    }
};

TEST_F(PreviewSourceTest, CopyInACacheComesBeforeTheAddress) {
    const std::string object = file("object", "x");
    const std::string entry = files() + "&entry=abc";
    EXPECT_EQ(preview("http://host/a.html", object), "text/plain utf-16 " + object);
    EXPECT_EQ(preview("http://host/a.html", entry), "text/plain utf-16 " + entry);
    EXPECT_EQ(preview("http://host/a.html", object + "&entry_ID=7"),
              "text/plain utf-16 " + object + "&entry_ID=7");
    for (const std::string& missing :
         {std::string(), files() + "/none", files() + "/none&entry=abc", entry + "gone"}) {
        EXPECT_EQ(preview("http://host/a.html", missing), "http://host/a.html");
    }
    EXPECT_EQ(preview("http://host/a.html", object, "NoClass"), "http://host/a.html");
    const std::string archive = file("a.webarchive", "bplist");
    EXPECT_EQ(preview("http://host/", archive, "LocalFiles"), "application/webarchive - bplist");
}

TEST_F(PreviewSourceTest, LocalTextsAreReadAndAllElseIsLoaded) {
    const std::string page = addressOf(file("a b.html", "<p>text"));
    EXPECT_EQ(preview(page), "text/html - <p>text");
    const std::string picture = addressOf(file("a.png", "png"));
    EXPECT_EQ(preview(picture), picture);
    EXPECT_EQ(preview("file:///none.html"), "file:///none.html");
    EXPECT_EQ(preview(addressOf(files() + "/folder.txt")), addressOf(files() + "/folder.txt"));
    EXPECT_EQ(preview("http://host/a.html"), "http://host/a.html");
    EXPECT_EQ(preview(""), "none");
    EXPECT_EQ(preview("no address"), "none");
}

TEST_F(PreviewSourceTest, FilterIsProposedFromHostAndPath) {
    const auto filter = [](const std::string& url) { return proposedFilter({.url = url}); };
    EXPECT_EQ(filter("http://host:80/a%20b/c?d#e"), "host:80/a%20b/c");
    EXPECT_EQ(filter("http://me:secret@host/a@b"), "host/a@b");
    EXPECT_EQ(filter("file:///a/b.html"), "/a/b.html");
    EXPECT_EQ(filter("http://host/%FF"), "host/%FF");
    EXPECT_EQ(filter("mailto:a@b") + filter(""), "");
    EXPECT_TRUE(canOpenPreviewed("http://host/"));
    EXPECT_FALSE(canOpenPreviewed("about:blank") || canOpenPreviewed(""));
}

}  // namespace
}  // namespace siftwell
