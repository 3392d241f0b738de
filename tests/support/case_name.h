#pragma once

// The name of a parameterised test's case: its title with every character
// other than a letter or digit made '_'.

#include <cctype>
#include <string>

#include <gtest/gtest.h>

template <class Case>
std::string CaseTitleName(const testing::TestParamInfo<Case>& info)
{
    std::string name;
    for (const char* p = info.param.title; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}
