/*
 * Writes decoded JSON values as plain text. jsonValueText() picks the form by the value's type and
 * leaves floating-point numbers to doubleToText(). It and parseDynamicListToStringList() call each
 * other, so nested arrays and objects are written by recursion. Strings get no quotes, so the
 * result is for reading, not for parsing back: ["a, b"] and ["a", "b"] both give "[a, b]".
 */
#include "core/helper_parse.h"

#include <array>
#include <charconv>
#include <cmath>

QString doubleToText(double value) {
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-Infinity") : QStringLiteral("Infinity");

    // signbit also sees the sign of negative zero, which a comparison with 0 would miss, so -0.0
    // gives "-0.0". The digits below are then made from the absolute value.
    const QString sign = std::signbit(value) ? QStringLiteral("-") : QString();
    // Shortest round-trip digits in scientific form: d[.ddd]e±x.
    std::array<char, 64> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), std::fabs(value),
                                      std::chars_format::scientific);
    const QString scientific = QString::fromLatin1(buffer.data(), result.ptr - buffer.data());
    const qsizetype e = scientific.indexOf(u'e');
    const QString digits = scientific.left(e).remove(u'.');
    const int exponent = scientific.mid(e + 1).toInt();
    const int k = int(digits.size());
    // For 1234.5 the scientific form is 1.2345e+03: the digits are "12345", the exponent is 3 and
    // n is 4, so the point goes after the fourth digit.
    const int n = exponent + 1; // position of the decimal point relative to the digits

    QString body;
    // Whole numbers are filled up with zeros: 1e20 has n = 21 and is still written out, 1e21 has n
    // = 22 and takes the exponent form.
    if (k <= n && n <= 21) {
        body = digits + QString(n - k, u'0') + QStringLiteral(".0");
    } else if (0 < n && n <= 21) {
        body = digits.left(n) + u'.' + digits.mid(n);
    } else if (-6 < n && n <= 0) {
        // For 0.0000015 n is -5, which puts five zeros between the point and "15". One power of
        // ten lower, n is -6 and the text becomes "1.5e-7".
        body = QStringLiteral("0.") + QString(-n, u'0') + digits;
    } else {
        const QString mantissa = k == 1 ? digits : digits.left(1) + u'.' + digits.mid(1);
        // QString::number writes a minus itself, so only the plus has to be added.
        body = mantissa + u'e' + (n - 1 >= 0 ? QStringLiteral("+") : QString()) + QString::number(n - 1);
    }
    return sign + body;
}

QString jsonValueText(const nlohmann::ordered_json& value) {
    using Type = nlohmann::ordered_json::value_t;
    switch (value.type()) {
    case Type::null:
    case Type::discarded:
        return QStringLiteral("null");
    case Type::string:
        return QString::fromStdString(value.get_ref<const std::string&>());
    case Type::boolean:
        return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    case Type::number_integer:
        return QString::number(value.get<std::int64_t>());
    // Read as unsigned on its own, since values above the signed 64-bit maximum would not fit the
    // case before.
    case Type::number_unsigned:
        return QString::number(value.get<std::uint64_t>());
    case Type::number_float:
        return doubleToText(value.get<double>());
    case Type::array:
        return u'[' + parseDynamicListToStringList(value).join(QStringLiteral(", ")) + u']';
    case Type::object: {
        QStringList entries;
        // ordered_json keeps its members in the order they were inserted, and the text follows
        // that order.
        for (const auto& [key, item] : value.items())
            entries << QString::fromStdString(key) + QStringLiteral(": ") + jsonValueText(item);
        return u'{' + entries.join(QStringLiteral(", ")) + u'}';
    }
    case Type::binary:
        break;
    }
    return QString();
}

QStringList parseDynamicListToStringList(const nlohmann::ordered_json& value) {
    QStringList list;
    if (!value.is_array())
        return list;
    for (const auto& item : value)
        list << jsonValueText(item);
    return list;
}
