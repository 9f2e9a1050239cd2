#include "persistence/file_bytes.h"

#include <fstream>
#include <system_error>

namespace tv {

Result<std::string> readWholeFile(const std::filesystem::path& file, std::uintmax_t maxBytes) {
    using R = Result<std::string>;
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    if (ec) return R::failure("cannot read " + file.string() + ": " + ec.message());
    if (size > maxBytes) return R::failure(file.string() + " is too large (" + std::to_string(size) + " bytes)");
    std::ifstream in(file, std::ios::binary);
    if (!in) return R::failure("cannot open " + file.string());
    std::string bytes(static_cast<std::size_t>(size), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (in.bad()) return R::failure("cannot read " + file.string());
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return R::success(std::move(bytes));
}

}  // namespace tv
