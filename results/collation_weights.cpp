#include "results/collation_weights.h"

#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <numeric>
#include <sstream>

#include "db/spill_file.h"
#include "ui/safe_file_writer.h"

namespace {

constexpr const char* fileHeader = "orrery collation weights 1\n";

// Appends the bytes that code weight (below 2^31) keeping the weights' order:
// the way UTF-8 codes characters, a shorter coding for a smaller weight.
void AppendCoded(std::string& out, std::uint32_t weight)
{
    int more = weight < 0x80 ? 0 : weight < 0x800 ? 1 : weight < 0x10000 ? 2 : weight < 0x200000 ? 3 : weight < 0x4000000 ? 4 : 5;
    if (more == 0) {
        out += static_cast<char>(weight);
        return;
    }
    static const unsigned char leads[] = {0, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC};
    out += static_cast<char>(leads[more] | (weight >> (6 * more)));
    for (int i = more - 1; i >= 0; --i)
        out += static_cast<char>(0x80 | ((weight >> (6 * i)) & 0x3F));
}

// How many bytes one weight takes: the greatest common divisor of the
// characters' weight lengths (2 for the general and Unicode collations,
// 3 for utf8mb4_bin, 1 for single-byte ones).
std::size_t WeightWidth(const ServerCollation& server)
{
    std::size_t width = 0;
    for (std::uint8_t length : server.lengths)
        if (length != ServerCollation::absent && length != 0)
            width = std::gcd(width, static_cast<std::size_t>(length));
    return width == 0 ? 1 : width;
}

struct Known {
    std::shared_ptr<const CollationOrder> order;
    std::string failure;
};

std::mutex knownMutex;
std::map<std::string, Known>& KnownOrders()
{
    static std::map<std::string, Known> known;
    return known;
}

std::map<ColumnOrigin, std::string>& KnownColumns()
{
    static std::map<ColumnOrigin, std::string> known;
    return known;
}

std::string SafeName(const std::string& text)
{
    std::string name;
    for (char c : text)
        name += (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
                        c == '_'
                    ? c
                    : '_';
    return name.empty() ? "_" : name;
}

bool ReadWholeFile(const std::string& path, std::string* bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

}  // namespace

CollationOrder::CollationOrder(ServerCollation collation) : server(std::move(collation))
{
    const std::size_t width = WeightWidth(server);
    const bool coded = width == 2 || width == 3;
    auto append = [&](std::size_t at, std::uint8_t length) {
        if (!coded) {
            keys.append(server.weights, at, length);
            return;
        }
        for (std::size_t w = 0; w + width <= length; w += width) {
            std::uint32_t weight = 0;
            for (std::size_t b = 0; b < width; ++b)
                weight = weight << 8 | static_cast<unsigned char>(server.weights[at + w + b]);
            AppendCoded(keys, weight);
        }
    };
    characters = static_cast<std::uint32_t>(server.lengths.size());
    lengthOf = server.lengths.data();
    // Most collations weigh every character past the Basic Multilingual
    // Plane alike (U+FFFD's weight): those are kept once.
    std::size_t at = 0;
    std::size_t firstBeyond = 0;
    bool beyondAlike = characters > bmp;
    for (std::uint32_t c = 0; c < characters; ++c) {
        const std::uint8_t length = server.lengths[c];
        if (length == ServerCollation::absent)
            continue;
        if (c == bmp) {
            firstBeyond = at;
        } else if (c > bmp && beyondAlike) {
            beyondAlike = length == server.lengths[bmp] &&
                          server.weights.compare(at, length, server.weights, firstBeyond, length) == 0;
        }
        at += length;
    }
    beyondAlike = beyondAlike && server.lengths[bmp] != ServerCollation::absent;
    if (beyondAlike)
        characters = bmp;
    offsets.resize(characters + 1u, 0);
    at = 0;
    for (std::uint32_t c = 0; c < characters; ++c) {
        offsets[c] = static_cast<std::uint32_t>(keys.size());
        const std::uint8_t length = server.lengths[c];
        if (length == ServerCollation::absent)
            continue;
        append(at, length);
        at += length;
    }
    offsets[characters] = static_cast<std::uint32_t>(keys.size());
    beyondFrom = beyondTo = static_cast<std::uint32_t>(keys.size());
    if (beyondAlike) {
        append(firstBeyond, server.lengths[bmp]);
        beyondTo = static_cast<std::uint32_t>(keys.size());
        server.lengths.resize(bmp);
        lengthOf = server.lengths.data();
    }
    server.weights = std::string();  // coded in keys now
    // After every coded weight (whose first byte is at most 0xFC) and after
    // every single-byte one but 0xFF.
    unknown = static_cast<std::uint32_t>(keys.size());
    keys += '\xFF';
    const unsigned char* bytes = nullptr;
    std::size_t size = 0;
    KeyOf(' ', &bytes, &size);
    blank.assign(reinterpret_cast<const char*>(bytes), size);
    asciiSingle = true;
    for (char32_t c = 0; c < 128; ++c) {
        KeyOf(c, &bytes, &size);
        asciiSingle = asciiSingle && size == 1;
        asciiKey[c] = size == 1 ? bytes[0] : 0;
    }
}

std::shared_ptr<const CollationOrder> FindCollationOrder(const std::string& collation)
{
    std::lock_guard<std::mutex> lock(knownMutex);
    const auto found = KnownOrders().find(collation);
    return found == KnownOrders().end() ? nullptr : found->second.order;
}

std::string CollationOrderFailure(const std::string& collation)
{
    std::lock_guard<std::mutex> lock(knownMutex);
    const auto found = KnownOrders().find(collation);
    return found == KnownOrders().end() ? std::string() : found->second.failure;
}

void KeepCollationOrder(std::shared_ptr<const CollationOrder> order)
{
    if (!order)
        return;
    const std::string name = order->Name();
    std::lock_guard<std::mutex> lock(knownMutex);
    KnownOrders()[name] = Known{std::move(order), std::string()};
}

std::string CollationCachePath(const std::string& serverVersion, const std::string& collation)
{
    const std::string cache = CacheFolder();
    if (cache.empty())
        return std::string();
    return cache + "/collations/" + SafeName(serverVersion) + "/" + SafeName(collation) + ".weights";
}

std::string CollationFileBytes(const ServerCollation& collation)
{
    std::ostringstream out;
    out << fileHeader << collation.name << '\n'
        << (collation.padSpace ? 1 : 0) << ' ' << (collation.perCharacter ? 1 : 0) << ' '
        << collation.lengths.size() << ' ' << collation.weights.size() << '\n';
    out.write(reinterpret_cast<const char*>(collation.lengths.data()),
              static_cast<std::streamsize>(collation.lengths.size()));
    out << collation.weights;
    return out.str();
}

bool CollationFromFileBytes(const std::string& bytes, ServerCollation* collation)
{
    const std::string header(fileHeader);
    if (bytes.compare(0, header.size(), header) != 0)
        return false;
    std::istringstream in(bytes.substr(header.size(), 200));
    std::string name;
    int pad = 0;
    int perCharacter = 0;
    std::size_t characters = 0;
    std::size_t weightBytes = 0;
    if (!std::getline(in, name) || !(in >> pad >> perCharacter >> characters >> weightBytes) || in.get() != '\n')
        return false;
    const std::size_t start = header.size() + static_cast<std::size_t>(in.tellg());
    if (characters > 0x110000 || bytes.size() != start + characters + weightBytes)
        return false;
    ServerCollation read;
    read.name = name;
    read.padSpace = pad != 0;
    read.perCharacter = perCharacter != 0;
    read.lengths.assign(bytes.begin() + static_cast<std::ptrdiff_t>(start),
                        bytes.begin() + static_cast<std::ptrdiff_t>(start + characters));
    std::size_t total = 0;
    for (std::uint8_t length : read.lengths)
        if (length != ServerCollation::absent)
            total += length;
    if (total != weightBytes)
        return false;
    read.weights = bytes.substr(start + characters);
    *collation = std::move(read);
    return true;
}

bool CollationFromCatalogue(const ColumnOrigin& column)
{
    std::string db;
    for (char c : column.db)
        db += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return !column.db.empty() && !column.table.empty() && !column.column.empty() && db != "information_schema" &&
           db != "performance_schema";
}

std::string ColumnCollation(const ColumnOrigin& column, bool* read)
{
    std::lock_guard<std::mutex> lock(knownMutex);
    const auto found = KnownColumns().find(column);
    const bool known = found != KnownColumns().end();
    if (read)
        *read = known;
    return known ? found->second : std::string();
}

void PrepareCollationOrders(MYSQL* handle, std::vector<std::string> collations,
                            const std::vector<ColumnOrigin>& columns)
{
    std::vector<ColumnOrigin> named;
    for (const ColumnOrigin& column : columns)
        if (CollationFromCatalogue(column))
            named.push_back(column);
    if (!named.empty()) {
        const std::vector<std::string> read = ReadColumnCollations(handle, named);
        std::lock_guard<std::mutex> lock(knownMutex);
        for (std::size_t i = 0; i < named.size(); ++i) {
            // A column the catalogue does not name (a temporary table's) is
            // kept as read, with no collation.
            if (!read[i].empty())
                collations.push_back(read[i]);
            KnownColumns()[named[i]] = read[i];
        }
    }
    std::string version;
    for (const std::string& name : collations) {
        if (name.empty())
            continue;
        {
            std::lock_guard<std::mutex> lock(knownMutex);
            if (KnownOrders().count(name))
                continue;
        }
        if (version.empty())
            version = ServerVersionOf(handle);
        const std::string path = CollationCachePath(version, name);
        ServerCollation collation;
        std::string bytes;
        if (!path.empty() && ReadWholeFile(path, &bytes) && CollationFromFileBytes(bytes, &collation) &&
            collation.name == name) {
            KeepCollationOrder(std::make_shared<const CollationOrder>(std::move(collation)));
            continue;
        }
        std::string error;
        const CollationRead read = ReadServerCollation(handle, name, &collation, &error);
        if (read == CollationRead::CutShort)
            return;  // the next run asks again
        if (read == CollationRead::Refused) {
            std::lock_guard<std::mutex> lock(knownMutex);
            KnownOrders()[name] = Known{nullptr, error};
            continue;
        }
        if (!path.empty()) {
            // The folder of the server version; a cache that cannot be written
            // only means reading the server again next time.
            const std::string folder = path.substr(0, path.find_last_of('/'));
            mkdir(folder.substr(0, folder.find_last_of('/')).c_str(), 0700);
            mkdir(folder.c_str(), 0700);
            WriteFileSafely(wxString::FromUTF8(path), CollationFileBytes(collation));
        }
        KeepCollationOrder(std::make_shared<const CollationOrder>(std::move(collation)));
    }
}
