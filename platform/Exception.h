// The platform's exception class: what event handlers throw and the
// application object shows in its error box.
#pragma once

#include <stdexcept>
#include <string>

class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
    std::string Message() const { return what(); }
};

// A text that is not a number where a number is wanted.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// A resource that a module lacks.
class EResNotFound : public Exception {
public:
    using Exception::Exception;
};

// A picture that cannot be decoded.
class EInvalidGraphic : public Exception {
public:
    using Exception::Exception;
};

// Text to number as the form library does it: surrounding blanks are not
// allowed, a leading sign is, anything else raises EConvertError.
int StrToInt(const std::string& text);
