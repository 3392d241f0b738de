#include <gtest/gtest.h>

#include "results/text_transcript.h"
#include "tests/results/result_page_builder.h"
#include "tests/support/wx_print.h"

namespace {

const char* const row1 = "***************************** 1. row *****************************\n";
const char* const row2 = "***************************** 2. row *****************************\n";

// "中文 é" in UTF-8 and in GBK.
const std::string utf8Text = "\xe4\xb8\xad\xe6\x96\x87 \xc3\xa9";
const std::string gbkText = "\xd6\xd0\xce\xc4 \xa8\xa6";

TEST(TranscriptText, WritesOneRecordPerRow)
{
    const struct {
        const char* title;
        ResultPageArray pages;
        wxString text;
    } cases[] = {
        {"NULL and an empty string",
         {RowSetPage({"id", "name"}, {{"1", std::nullopt}, {"2", ""}}, SystemConv())},
         wxString(row1) + "id: 1\nname: NULL\n" + row2 + "id: 2\nname: \n"},
        {"empty row set", {RowSetPage({"id"}, {}, SystemConv())}, ""},
        {"a value with a line break and a tab, written as it is",
         {RowSetPage({"v"}, {{"a\nb\tc"}}, SystemConv())}, wxString(row1) + "v: a\nb\tc\n"},
        {"row numbers restart in every row set; other pages write nothing",
         {RowSetPage({"a"}, {{"x"}}, SystemConv()), StatusPage(ResultStatus, "\nQuery OK, 0 rows affected\n"),
          StatusPage(ResultError, "\nError 1: e\n"), RowSetPage({"b"}, {{"y"}, {"z"}}, SystemConv())},
         wxString(row1) + "a: x\n" + row1 + "b: y\n" + row2 + "b: z\n"},
        {"non-ASCII under System Default (UTF-8 here)",
         {RowSetPage({"n\xc3\xa4me"}, {{utf8Text}}, SystemConv())},
         wxString(row1) + wxString::FromUTF8("n\xc3\xa4me: " + utf8Text + "\n")},
        {"non-ASCII under UTF-8", {RowSetPage({"v"}, {{utf8Text}}, Utf8Conv())},
         wxString(row1) + wxString::FromUTF8("v: " + utf8Text + "\n")},
        {"non-ASCII under GBK", {RowSetPage({"v"}, {{gbkText}}, GbkConv())},
         wxString(row1) + wxString::FromUTF8("v: " + utf8Text + "\n")},
        {"bytes the page's converter cannot read show as hexadecimal, as in the grid",
         {RowSetPage({"v"}, {{"\xff\xfe"}}, Utf8Conv())}, wxString(row1) + "v: 0xFFFE\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TranscriptText(c.pages), c.text) << c.title;
}

}  // namespace
