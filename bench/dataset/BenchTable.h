#pragma once
// The table the dataset stream benchmark writes and reads, and the simdjson
// anchors it is compared with.
#include <cstddef>
#include <string>

#include <simdjson.h>

#include "common/MemTable.h"

namespace qv::bench {

// 30 columns of every kind the server sends (integers, money, floats, texts,
// memos, dates, times, booleans, a blob), about 1 value in 11 null, texts that
// need escaping, every 10th row modified with its original values, every 50th
// inserted, every 97th deleted.
void FillBenchTable(MemTable& t, int rows);

// Whether two tables hold the same columns and rows (states and original values included).
bool SameTables(const MemTable& a, const MemTable& b, std::string* why);

// simdjson's full (DOM) parse of the text, with a parser kept from call to call;
// returns a count so the work is kept. The text comes padded, as simdjson needs.
size_t SimdjsonParse(const simdjson::padded_string& json);
// simdjson On-Demand over the whole text, every value copied out into a Value
// (strings into std::string); the lower bound of what any decode has to do.
size_t SimdjsonParseAndCopy(const simdjson::padded_string& json);

}  // namespace qv::bench
