#pragma once
// The engine adapter: a VFS over the default unix VFS that passes every page of a keyed main
// database file and of its rollback journal through the installed page callback, and the few
// pager operations the codec needs, built on the public SQLite API.
#include <cstdint>
#include <optional>
#include <string>

struct sqlite3;

// Deciphers a page that was read in place; enciphers a page to be written into a buffer of its
// own, leaving the page untouched (the engine keeps using it). nullptr on failure.
using TCodecTransform = void* (*)(void* codec, void* page, uint32_t pageNumber, int32_t operation);
using TCodecSizeChange = void (*)(void* codec, int32_t pageSize, int32_t reserve);
using TCodecFree = void (*)(void* codec);

// Registers the codec VFS as the default VFS; safe to call more than once.
void CodecUnitInitialization();
const char* CodecVfsName();

// The schema name of database index of a connection (0 "main"), or nullptr when there is none or
// it has no file of the codec VFS.
const char* EngineDatabaseName(sqlite3* db, int index);
void* EngineGetCodec(sqlite3* db, const char* dbName);
int EnginePageSize(sqlite3* db, const char* dbName);
// Reads 16 bytes at file offset 0 as stored, bypassing the codec; false on a short read.
bool EngineReadFileStart(sqlite3* db, const char* dbName, uint8_t out[16]);
// Installs a codec, which the engine owns from then on; a codec it replaces is freed with its own
// free callback. False when the database has no file of the codec VFS: the codec is freed at once.
bool EngineInstallCodec(sqlite3* db, const char* dbName, void* codec, TCodecTransform transform,
                        TCodecSizeChange sizeChange, TCodecFree freeCodec);
// Raises the reserved bytes per page: at once for a new file, at the next VACUUM for others.
void EngineRequestReserve(sqlite3* db, const char* dbName, int reserve);
void EngineRandomness(int count, void* out);
// Keeps the connection's temporary tables, sorts and VACUUM copies in memory; false, with the
// engine's reason, when it cannot (inside a transaction that uses temporary data).
bool EngineKeepTemporaryDataInMemory(sqlite3* db, std::string* reason);
// Rewrites every page of the database (a VACUUM without cache spills, temporary data in memory).
int EngineRewriteAllPages(sqlite3* db);

// The connection's own error, set by the key entry points (the engine has no public setter).
void EngineSetError(sqlite3* db, int code, const std::string& message);
std::optional<std::pair<int, std::string>> EngineTakeError(sqlite3* db);
void EngineForgetConnection(sqlite3* db);
// Once after a failed opening: the refusal of the WAL file found beside the keyed main database.
std::optional<std::string> EngineTakeWalRefusal(sqlite3* db);
