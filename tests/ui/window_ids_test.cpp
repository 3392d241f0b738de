// The window ids are each used once: FindWindowById and the event tables
// find the one window or command an id names.
#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <wx/defs.h>

namespace {

TEST(WindowIds, EveryIdInTheHeaderIsDistinctAndGivenItsValue)
{
    const char* source = std::getenv("ORRERY_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    std::ifstream file(std::string(source) + "/ui/window_ids.h");
    ASSERT_TRUE(file) << "ui/window_ids.h not found";
    std::stringstream text;
    text << file.rdbuf();
    const std::string header = text.str();
    const std::size_t begin = header.find("enum WindowId {");
    ASSERT_NE(begin, std::string::npos);
    const std::size_t end = header.find("};", begin);
    ASSERT_NE(end, std::string::npos);
    std::string body = header.substr(begin, end - begin);
    body = std::regex_replace(body, std::regex("//[^\n]*"), "");

    std::map<long, std::string> seen;
    const std::regex entry(R"((\w+)\s*(=\s*([^,]*))?,)");
    for (auto it = std::sregex_iterator(body.begin(), body.end(), entry); it != std::sregex_iterator(); ++it) {
        const std::string name = (*it)[1];
        if (name == "enum" || name == "WindowId")
            continue;
        SCOPED_TRACE(name);
        // A value left to the compiler would be one more than the last, and
        // could meet another block's.
        const std::string value = (*it)[3];
        ASSERT_TRUE(std::regex_match(value, std::regex(R"(\s*\d+\s*)"))) << "give it a number: " << value;
        const long id = std::stol(value);
        // The toolkit's own ids.
        EXPECT_FALSE(id >= wxID_LOWEST && id <= wxID_HIGHEST) << id;
        const auto [where, fresh] = seen.emplace(id, name);
        EXPECT_TRUE(fresh) << id << " is also " << where->second;
    }
    EXPECT_FALSE(seen.empty());
}

}  // namespace
