#include "history/password_redaction.h"

#include <vector>

#include "db/sql_lexer.h"

namespace {

// A password found in the text: [begin, end), and whether it was a quoted
// literal (with its introducer, if any) or an unquoted run of code.
struct Secret {
    std::size_t begin;
    std::size_t end;
    bool quoted;
};

bool EndsWith(std::string_view text, std::string_view end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

bool IsIntroducer(const std::string& sql, const SqlToken& token)
{
    return token.kind == SqlTokenKind::Word &&
           (sql[token.begin] == '_' || SqlWordIs(sql, token, "N") || SqlWordIs(sql, token, "X") ||
            SqlWordIs(sql, token, "B"));
}

// The text's code (the contents of executable comments included, which the
// server runs), with a character set introducer or N/X/B written against
// its string joined to the string.
std::vector<SqlToken> CodeTokens(const std::string& sql)
{
    std::vector<SqlToken> code;
    ForEachSqlToken(sql, SqlLexOptions(), [&](const SqlToken& token) {
        if (!token.IsCode() || token.kind == SqlTokenKind::ExecutableStart ||
            token.kind == SqlTokenKind::ExecutableEnd)
            return;
        if (token.kind == SqlTokenKind::String && !code.empty() && IsIntroducer(sql, code.back()) &&
            code.back().end == token.begin) {
            code.back().kind = SqlTokenKind::String;
            code.back().end = token.end;
            return;
        }
        code.push_back(token);
    });
    return code;
}

std::vector<Secret> Secrets(const std::string& sql)
{
    const std::vector<SqlToken> tokens = CodeTokens(sql);
    auto symbolIs = [&](std::size_t k, char c) {
        return k < tokens.size() && (tokens[k].kind == SqlTokenKind::Symbol || tokens[k].kind == SqlTokenKind::Delimiter) &&
               sql[tokens[k].begin] == c;
    };
    auto upper = [&](std::size_t k) {
        std::string word = sql.substr(tokens[k].begin, tokens[k].Length());
        for (char& c : word)
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
        return word;
    };
    auto isWord = [&](std::size_t k) { return k < tokens.size() && tokens[k].kind == SqlTokenKind::Word; };
    auto isPasswordWord = [&](std::size_t k) {
        return isWord(k) && (upper(k) == "PASSWORD" || EndsWith(upper(k), "_PASSWORD"));
    };

    std::vector<Secret> secrets;
    // The password at token k: a string literal (a charset introducer
    // written apart from its string skipped over), or, unless `quotedOnly`,
    // the code written against it up to a blank, ',', ')' or ';'.
    auto takeSecret = [&](std::size_t k, bool quotedOnly) {
        if (isWord(k) && sql[tokens[k].begin] == '_' && k + 1 < tokens.size() &&
            tokens[k + 1].kind == SqlTokenKind::String)
            ++k;
        if (k >= tokens.size())
            return;
        if (tokens[k].kind == SqlTokenKind::String) {
            secrets.push_back({tokens[k].begin, tokens[k].end, true});
            return;
        }
        if (quotedOnly || isPasswordWord(k) || (tokens[k].kind != SqlTokenKind::Word && tokens[k].kind != SqlTokenKind::Symbol))
            return;
        std::size_t last = k;
        while (last < tokens.size() && !symbolIs(last, ',') && !symbolIs(last, ')') && !symbolIs(last, ';') &&
               !symbolIs(last, '(') &&
               (tokens[last].kind == SqlTokenKind::Word || tokens[last].kind == SqlTokenKind::Symbol) &&
               (last == k || tokens[last].begin == tokens[last - 1].end))
            ++last;
        if (last > k)
            secrets.push_back({tokens[k].begin, tokens[last - 1].end, false});
    };

    bool identified = false;  // IDENTIFIED seen in the current statement
    for (std::size_t k = 0; k < tokens.size(); ++k) {
        const SqlToken& token = tokens[k];
        if (token.kind == SqlTokenKind::Delimiter) {
            identified = false;
            continue;
        }
        if (token.kind != SqlTokenKind::Word)
            continue;
        const std::string word = upper(k);
        if (word == "IDENTIFIED") {
            identified = true;
            continue;
        }
        if (identified && (word == "BY" || word == "USING" || word == "AS")) {
            // IDENTIFIED BY PASSWORD 'hash' is found at PASSWORD.
            takeSecret(k + 1, false);
            continue;
        }
        if (isPasswordWord(k)) {
            // PASSWORD 'x' and PASSWORD x (after IDENTIFIED BY), PASSWORD('x'),
            // PASSWORD = 'x', MASTER_PASSWORD = 'x'; SET PASSWORD = PASSWORD('x')
            // is found at the inner PASSWORD.
            if (symbolIs(k + 1, '(') || symbolIs(k + 1, '='))
                takeSecret(k + 2, false);
            else
                takeSecret(k + 1, !(identified && k > 0 && upper(k - 1) == "BY"));
        }
    }
    return secrets;
}

bool IsWordByteAt(const std::string& text, std::size_t at)
{
    return at < text.size() && IsSqlWordByte(static_cast<unsigned char>(text[at]));
}

}  // namespace

std::string RedactPasswords(const std::string& sql)
{
    std::string redacted;
    redacted.reserve(sql.size());
    std::size_t at = 0;
    for (const Secret& secret : Secrets(sql)) {
        if (secret.begin < at)
            continue;
        redacted.append(sql, at, secret.begin - at);
        redacted += secret.quoted ? "'***'" : "***";
        at = secret.end;
    }
    redacted.append(sql, at, std::string::npos);
    return redacted;
}

std::string RedactPasswordsAbout(const std::string& text, const std::string& sql)
{
    std::string redacted = RedactPasswords(text);
    for (const Secret& secret : Secrets(sql)) {
        // A literal's bytes between its quotes (after an introducer); an
        // unquoted password as written, found only as a whole word.
        std::string inner;
        if (secret.quoted) {
            const std::size_t open = sql.find_first_of("'\"", secret.begin);
            if (open == std::string::npos || open + 2 > secret.end)
                continue;
            inner = sql.substr(open + 1, secret.end - open - 2);
        } else {
            inner = sql.substr(secret.begin, secret.end - secret.begin);
        }
        if (inner.empty())
            continue;
        for (std::size_t at = redacted.find(inner); at != std::string::npos; at = redacted.find(inner, at + 1)) {
            if (!secret.quoted && ((at > 0 && IsWordByteAt(redacted, at - 1)) ||
                                   IsWordByteAt(redacted, at + inner.size())))
                continue;
            redacted.replace(at, inner.size(), "***");
            at += 2;
        }
    }
    return redacted;
}
