#pragma once
#include <QtGlobal>
#include <functional>

namespace qav {

// The attached-documents window for one owner (kind 1 an order detail, 2 a client,
// 10 the company with id 1), shown modally. Returns the window's result: the number of
// documents the detail has for kind 1, otherwise 0 (also when no window is set up in
// this run). This is the one way the other windows open it.
int OpenAttachedDocuments(int ownerKind, qint64 ownerId);

// Set once by the window layer; an empty function takes it away.
void setAttachedDocumentsOpener(std::function<int(int ownerKind, qint64 ownerId)> opener);

} // namespace qav
