#pragma once

#include <string>
#include <utility>
#include <vector>

// The elements directly under the root of a profile file, each as its
// attributes (name and value, UTF-8) in file order. Read with expat in one
// pass over the whole text: fed in small pieces, a parser rescans a long
// attribute value from its start with every piece, and a profile file with a
// few megabyte-long fields took seconds to read that way.
using ProfileAttributes = std::vector<std::pair<std::string, std::string>>;

struct ProfileElements {
    std::vector<ProfileAttributes> elements;
    // Empty when the text was read; otherwise the parser's report with its line.
    std::string error;
};

ProfileElements ParseProfileElements(const std::string& text);

// The value of `name` among the attributes, "" when it is not there.
const std::string& AttributeValue(const ProfileAttributes& attributes, const char* name);
