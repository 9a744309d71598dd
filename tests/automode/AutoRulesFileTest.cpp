/*
 * Checks that decoding the stored auto-rules JSON and encoding it again writes each lone surrogate
 * as the replacement character, orders rule ids and automatic-rule ids by their written text, and
 * that a second decode and encode of that output gives back identical bytes.
 */
#include "automode/AutoRulesFile.h"

#include <gtest/gtest.h>

using namespace forvale;

// JSON's escapes can spell a lone surrogate, which UTF-8 cannot hold: it is written as U+FFFD, and sorted as what is
// written, so the file's own bytes read and written again stay exactly the same.
TEST(AutoRulesFile, ALoneSurrogateIsWrittenAsTheReplacementCharacterAndSortedSo)
{
    const struct {
        const char* what;
        const char* input;
        const char* written;
    } cases[] = {
        { "rule ids sort after the replacement", R"({"rules":{"\udccc":"build","a":"x","\ue000":"y"},"seenApps":[]})",
            "{\"rules\":{\"a\":\"x\",\"\xEE\x80\x80\":\"y\",\"\xEF\xBF\xBD\":\"build\"},\"seenApps\":[]}" },
        { "a seen application's id and name, a valid pair kept",
            R"({"rules":{},"seenApps":[{"bundleId":"\udccc","lastSeenAt":"2026-03-01T10:00:00Z","name":"Fig\ud83dma \ud83d\ude00"}]})",
            "{\"rules\":{},\"seenApps\":[{\"bundleId\":\"\xEF\xBF\xBD\",\"lastSeenAt\":\"2026-03-01T10:00:00Z\","
            "\"name\":\"Fig\xEF\xBF\xBD"
            "ma \xF0\x9F\x98\x80\"}]}" },
        { "automatic rule ids", R"({"automaticRuleBundleIds":["\udccc","a","\ue000"],"rules":{},"seenApps":[]})",
            "{\"automaticRuleBundleIds\":[\"a\",\"\xEE\x80\x80\",\"\xEF\xBF\xBD\"],\"rules\":{},\"seenApps\":[]}" },
        { "two ids that become one keep the later rule",
            R"({"automaticRuleBundleIds":["a\udccc","a\udccd"],"rules":{"a\udccc":"build","a\udccd":"ignore"},"seenApps":[]})",
            "{\"automaticRuleBundleIds\":[\"a\xEF\xBF\xBD\"],\"rules\":{\"a\xEF\xBF\xBD\":\"ignore\"},\"seenApps\":[]"
            "}" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<AutoRulesFile::StoredState> read = AutoRulesFile::decode(QByteArray(c.input));
        ASSERT_TRUE(read.has_value());
        const std::optional<QByteArray> written = AutoRulesFile::encode(*read);
        ASSERT_TRUE(written.has_value());
        EXPECT_EQ(*written, QByteArray(c.written));
        // This second round trip must reproduce the first output byte for byte. That proves the
        // replacement characters and the new order are already stable once written.
        const std::optional<AutoRulesFile::StoredState> again = AutoRulesFile::decode(*written);
        ASSERT_TRUE(again.has_value());
        EXPECT_EQ(AutoRulesFile::encode(*again), written);
    }
}
