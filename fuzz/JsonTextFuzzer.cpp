// Any text, read by the one-pass reader and by the JSON library's reader with the checks around
// it. The quick reader may give up on anything, but what it accepts the full reader must accept
// too, as the very same value: the same types (the library's == calls 1, 1u and 1.0 equal), the
// same bits of every double, the same strings. And ParseJsonText, which tries one then the
// other, must answer what the full reader answers: the value, or the error word for word.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "engine/content/JsonReaders.hpp"

namespace {

using engine::Json;

bool Same(const Json& a, const Json& b) {
    if (a.type() != b.type())
        return false;
    switch (a.type()) {
        case Json::value_t::object: {
            const auto& x = *a.get_ptr<const Json::object_t*>();
            const auto& y = *b.get_ptr<const Json::object_t*>();
            if (x.size() != y.size())
                return false;
            for (auto i = x.begin(), j = y.begin(); i != x.end(); ++i, ++j)
                if (i->first != j->first || !Same(i->second, j->second))
                    return false;
            return true;
        }
        case Json::value_t::array: {
            if (a.size() != b.size())
                return false;
            for (size_t i = 0; i < a.size(); ++i)
                if (!Same(a[i], b[i]))
                    return false;
            return true;
        }
        case Json::value_t::number_float: {
            const double x = a.get<double>();
            const double y = b.get<double>();
            return std::memcmp(&x, &y, sizeof x) == 0;
        }
        default:
            return a == b;
    }
}

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "json text: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    Json full;
    engine::JsonTextError fullError;
    const bool fullRead = engine::ParseJsonTextWithLibrary(text, full, fullError);

    Json quick = "untouched";
    if (engine::ReadPlainJson(text, quick)) {
        if (!fullRead)
            Fail("the quick reader accepts a text the full reader refuses");
        if (!Same(quick, full))
            Fail("the quick reader builds another value than the full reader");
    } else if (quick != "untouched") {
        Fail("the quick reader gave up but changed the value");
    }

    Json value;
    engine::JsonTextError error;
    const bool read = engine::ParseJsonText(text, value, error);
    if (read != fullRead || !Same(value, full))
        Fail("ParseJsonText reads otherwise than the full reader");
    if (!read && (error.line != fullError.line || error.column != fullError.column ||
                  error.message != fullError.message))
        Fail("ParseJsonText reports otherwise than the full reader");
    return 0;
}
