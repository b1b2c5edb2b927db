/*
 * Holds a replaceable callback that opens the attached-documents window; with none set,
 * OpenAttachedDocuments returns 0.
 */
#include "documents/OpenAttachedDocuments.h"

namespace qav {

namespace {
std::function<int(int, qint64)>& opener()
{
    static std::function<int(int, qint64)> f;
    return f;
}
} // namespace

int OpenAttachedDocuments(int ownerKind, qint64 ownerId)
{
    return opener() ? opener()(ownerKind, ownerId) : 0;
}

void setAttachedDocumentsOpener(std::function<int(int, qint64)> f)
{
    opener() = std::move(f);
}

} // namespace qav
