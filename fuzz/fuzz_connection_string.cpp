// The stored connection text: any text is either refused with ConfigError or read into
// fields that write back to a text reading the same.
#include "data/ConnectionString.h"
#include "data/Error.h"
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    qav::ConnectionString cs;
    try {
        cs = qav::ConnectionString::parse(text);
    } catch (const qav::ConfigError&) {
        return 0;
    }
    try {
        const qav::ConnectionString again = qav::ConnectionString::parse(cs.toString());
        if (again.toString() != cs.toString() || again.database != cs.database || again.server != cs.server
            || again.user != cs.user || again.port != cs.port || again.sslMode != cs.sslMode
            || again.sslRootCert != cs.sslRootCert)
            std::abort();
    } catch (const qav::ConfigError&) {
        std::abort(); // what was read must write back
    }
    (void)cs.describe();
    return 0;
}
