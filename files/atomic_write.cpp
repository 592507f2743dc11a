#include "atomic_write.h"

#include <cstdio>
#include <fstream>
#include <random>
#include <system_error>

namespace fs = std::filesystem;

namespace {

fs::path temporaryBeside(const fs::path& path)
{
    // A name no other writer of the same folder picks at the same time.
    static std::mt19937_64 generator{std::random_device{}()};
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".%016llx.tmp", static_cast<unsigned long long>(generator()));
    fs::path temporary = path;
    temporary += suffix;
    return temporary;
}

} // namespace

Status writeFileAtomically(const fs::path& path, std::string_view bytes)
{
    const fs::path temporary = temporaryBeside(path);
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) return Status::failure("The file " + path.string() + " could not be created.");
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.flush();
        if (!out) {
            out.close();
            std::error_code ignored;
            fs::remove(temporary, ignored);
            return Status::failure("The file " + path.string() + " could not be written.");
        }
    }
    std::error_code ec;
    fs::rename(temporary, path, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        return Status::failure("The file " + path.string() + " could not be written: " + ec.message() + ".");
    }
    return Status::success();
}
