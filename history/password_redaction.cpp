#include "history/password_redaction.h"

#include <cctype>
#include <vector>

namespace {

enum class TokenKind { Word, String, Symbol, Space };

struct Token {
    TokenKind kind;
    std::size_t begin;
    std::size_t end;
};

bool IsWordByte(unsigned char c)
{
    return std::isalnum(c) || c == '_' || c == '$' || c >= 0x80;
}

// Splits the text into words, quoted strings (' and "), symbols and
// whitespace; comments and `quoted identifiers` count as whitespace and
// words, so a keyword inside them never matches.
std::vector<Token> Tokens(const std::string& sql)
{
    std::vector<Token> tokens;
    const std::size_t n = sql.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char c = static_cast<unsigned char>(sql[i]);
        const std::size_t begin = i;
        if (c == '\'' || c == '"') {
            ++i;
            while (i < n) {
                if (sql[i] == '\\' && i + 1 < n) {
                    i += 2;
                } else if (sql[i] == static_cast<char>(c)) {
                    // A doubled quote stands for one quote inside the string.
                    if (i + 1 < n && sql[i + 1] == static_cast<char>(c))
                        i += 2;
                    else {
                        ++i;
                        break;
                    }
                } else {
                    ++i;
                }
            }
            tokens.push_back({TokenKind::String, begin, i});
        } else if (c == '`') {
            ++i;
            while (i < n && sql[i] != '`')
                ++i;
            if (i < n)
                ++i;
            tokens.push_back({TokenKind::Symbol, begin, i});
        } else if (c == '#' || (c == '-' && i + 2 <= n && sql.compare(i, 2, "--") == 0 &&
                                (i + 2 == n || std::isspace(static_cast<unsigned char>(sql[i + 2]))))) {
            while (i < n && sql[i] != '\n')
                ++i;
            tokens.push_back({TokenKind::Space, begin, i});
        } else if (c == '/' && i + 1 < n && sql[i + 1] == '*' && !(i + 2 < n && sql[i + 2] == '!')) {
            const std::size_t close = sql.find("*/", i + 2);
            i = close == std::string::npos ? n : close + 2;
            tokens.push_back({TokenKind::Space, begin, i});
        } else if (c == '/' && i + 2 < n && sql[i + 1] == '*' && sql[i + 2] == '!') {
            // Versioned comments are read as SQL: skip the marker and version.
            i += 3;
            while (i < n && std::isdigit(static_cast<unsigned char>(sql[i])))
                ++i;
            tokens.push_back({TokenKind::Space, begin, i});
        } else if (std::isspace(c)) {
            while (i < n && std::isspace(static_cast<unsigned char>(sql[i])))
                ++i;
            tokens.push_back({TokenKind::Space, begin, i});
        } else if (IsWordByte(c)) {
            while (i < n && IsWordByte(static_cast<unsigned char>(sql[i])))
                ++i;
            // A character set introducer written against its string
            // (_utf8mb4'x') belongs to the string.
            if (c == '_' && i < n && (sql[i] == '\'' || sql[i] == '"')) {
                const char quote = sql[i];
                ++i;
                while (i < n) {
                    if (sql[i] == '\\' && i + 1 < n)
                        i += 2;
                    else if (sql[i] == quote) {
                        if (i + 1 < n && sql[i + 1] == quote)
                            i += 2;
                        else {
                            ++i;
                            break;
                        }
                    } else
                        ++i;
                }
                tokens.push_back({TokenKind::String, begin, i});
            } else {
                tokens.push_back({TokenKind::Word, begin, i});
            }
        } else {
            ++i;
            tokens.push_back({TokenKind::Symbol, begin, i});
        }
    }
    return tokens;
}

std::string Upper(const std::string& sql, const Token& token)
{
    std::string word = sql.substr(token.begin, token.end - token.begin);
    for (char& c : word)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return word;
}

bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The string tokens of the text that hold passwords, in text order.
std::vector<Token> Secrets(const std::string& sql)
{
    const std::vector<Token> all = Tokens(sql);
    // The tokens that matter, without whitespace and comments.
    std::vector<const Token*> tokens;
    for (const Token& token : all)
        if (token.kind != TokenKind::Space)
            tokens.push_back(&token);

    std::vector<const Token*> secrets;
    bool identified = false;  // IDENTIFIED seen in the current statement
    // A word standing for a standalone string literal: a charset introducer
    // written apart from its string (_utf8 'x') is skipped over.
    auto stringAt = [&](std::size_t k) -> const Token* {
        if (k < tokens.size() && tokens[k]->kind == TokenKind::Word && sql[tokens[k]->begin] == '_')
            ++k;
        return k < tokens.size() && tokens[k]->kind == TokenKind::String ? tokens[k] : nullptr;
    };
    for (std::size_t k = 0; k < tokens.size(); ++k) {
        const Token& token = *tokens[k];
        if (token.kind == TokenKind::Symbol && sql[token.begin] == ';') {
            identified = false;
            continue;
        }
        if (token.kind != TokenKind::Word)
            continue;
        const std::string word = Upper(sql, token);
        if (word == "IDENTIFIED") {
            identified = true;
            continue;
        }
        if (identified && (word == "BY" || word == "USING" || word == "AS")) {
            if (const Token* secret = stringAt(k + 1))
                secrets.push_back(secret);
            continue;
        }
        if (word == "PASSWORD" || EndsWith(word, "_PASSWORD")) {
            // PASSWORD 'x' (after IDENTIFIED BY), PASSWORD('x'), PASSWORD = 'x',
            // MASTER_PASSWORD = 'x'.
            std::size_t next = k + 1;
            if (next < tokens.size() && tokens[next]->kind == TokenKind::Symbol &&
                (sql[tokens[next]->begin] == '(' || sql[tokens[next]->begin] == '='))
                ++next;
            if (const Token* secret = stringAt(next))
                secrets.push_back(secret);
            // SET PASSWORD = PASSWORD('x') is found at the inner PASSWORD.
        }
    }

    std::vector<Token> found;
    for (const Token* secret : secrets)
        found.push_back(*secret);
    return found;
}

}  // namespace

std::string RedactPasswords(const std::string& sql)
{
    const std::vector<Token> secrets = Secrets(sql);
    std::string redacted;
    redacted.reserve(sql.size());
    std::size_t at = 0;
    for (const Token& secret : secrets) {
        if (secret.begin < at)
            continue;
        redacted.append(sql, at, secret.begin - at);
        redacted += "'***'";
        at = secret.end;
    }
    redacted.append(sql, at, std::string::npos);
    return redacted;
}

std::string RedactPasswordsAbout(const std::string& text, const std::string& sql)
{
    std::string redacted = RedactPasswords(text);
    for (const Token& secret : Secrets(sql)) {
        // The literal's bytes between its quotes (after an introducer).
        const std::size_t open = sql.find_first_of("'\"", secret.begin);
        if (open == std::string::npos || open + 2 > secret.end)
            continue;
        const std::string inner = sql.substr(open + 1, secret.end - open - 2);
        if (inner.empty())
            continue;
        for (std::size_t at = redacted.find(inner); at != std::string::npos;
             at = redacted.find(inner, at + 3))
            redacted.replace(at, inner.size(), "***");
    }
    return redacted;
}
