#pragma once

#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>

// Text forms of decoded JSON values, as the records and the console diagnostics write them:
// a string unchanged (no quotes), null as "null", booleans as "true"/"false", integers in decimal,
// floating-point numbers in their shortest round-trip form with at least one digit after the point
// (3.0, 0.1, 1e+21), arrays as "[a, b]" and objects as "{key: value, ...}".
QString jsonValueText(const nlohmann::ordered_json& value);

// The shortest text that reads back as `value`, always with a point or an exponent (3.0, 1.5e-7).
QString doubleToText(double value);

// For a JSON array, the text form of each element in order; for anything else an empty list.
QStringList parseDynamicListToStringList(const nlohmann::ordered_json& value);
