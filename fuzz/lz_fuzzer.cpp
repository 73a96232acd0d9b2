// The LZ expansion layer over any file, against the SZDD format written a
// second time (reference_szdd.h): a file that is not compressed comes out
// unchanged, a compressed one comes out as its first `length` expanded bytes
// or the copy fails; a failed copy leaves the file that stood at the target
// as it was, and no temporary file behind.
#include "fuzz_support.h"
#include "lz_library.h"
#include "reference_szdd.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

using namespace talora;
using namespace talora::fuzzing;
namespace fs = std::filesystem;

namespace {

const fs::path& workFolder() {
    static const fs::path folder = makeSandbox("lz");
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view file(reinterpret_cast<const char*>(data), size);
    const fs::path source = workFolder() / "SOURCE.EX_";
    const fs::path target = workFolder() / "TARGET.EXE";
    writeFile(source, file);
    const std::string old = "the file that stood here before";
    writeFile(target, old);

    const SzddReference ref = referenceSzdd(file);
    MspackLz lz;
    FUZZ_CHECK(lz.start() == 1);
    const int in = lz.openFile(source.string(), LzOpenStyle::Read);
    if (ref.kind == SzddKind::BadFormat) {
        FUZZ_CHECK(in < 0);
        lz.done();
        FUZZ_CHECK(readFile(target) == old);
        return 0;
    }
    FUZZ_CHECK(in >= 0);
    const int out = lz.openFile(target.string(), LzOpenStyle::Create);
    FUZZ_CHECK(out >= 0);
    const std::int64_t copied = lz.copyFile(in, out);
    FUZZ_CHECK(lz.close(in));
    const bool placed = lz.close(out);
    lz.done();

    const std::string result = readFile(target);
    if (ref.kind == SzddKind::NotCompressed) {
        FUZZ_CHECK(copied == static_cast<std::int64_t>(size) && placed);
        FUZZ_CHECK(result == file);
    } else if (ref.expanded.size() >= ref.length) {
        FUZZ_CHECK(copied == static_cast<std::int64_t>(ref.length) && placed);
        FUZZ_CHECK(result == std::string_view(ref.expanded).substr(0, ref.length));
    } else {
        // Cut short: the copy fails and the old file stays.
        FUZZ_CHECK(copied < 0 && !placed);
        FUZZ_CHECK(result == old);
    }
    // Nothing but the two files is left in the folder.
    int entries = 0;
    for (const auto& entry : fs::directory_iterator(workFolder())) {
        (void)entry;
        ++entries;
    }
    FUZZ_CHECK(entries == 2);
    return 0;
}
