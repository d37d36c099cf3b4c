// The log's time texts: the compiler's build stamp (__DATE__ "Mmm dd yyyy", __TIME__ "hh:mm:ss")
// turned into seconds and back, and local-time formatting. Free of Windows so that it is tested
// natively as well; the stamp texts are passed in.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

// Reads a build stamp into a local calendar record for mktime, with the daylight-saving flag left
// to the zone's rules. False when the month word is none of "Jan" to "Dec" (whole word, case
// kept); the time text is then not read and `calendar` is left unchanged.
bool parseBuildStamp(const char* date, const char* time, std::tm& calendar);

// The stamp read as local time, in seconds since 1970-01-01 00:00:00 UTC; 0 when the month is
// not recognised, -1 when mktime cannot convert it.
std::int64_t buildStampSeconds(const char* date, const char* time);

// `seconds` broken down as local time and formatted with strftime into an 80-character buffer;
// empty when the value cannot be broken down.
std::string localTimeText(std::int64_t seconds, const char* format);

// The header's build text, "%b %d %Y %H:%M:%S". The value is broken down as local time again, the
// inverse of the conversion that made it, so the stamp shows as the compiler wrote it whatever
// the zone; "unknown" when mktime could not convert it (-1) or it cannot be broken down.
std::string buildTimeText(std::int64_t seconds);
