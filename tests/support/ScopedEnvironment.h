#pragma once

#include <QByteArray>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace parrox::test {

// Environment variables for one test: the named ones are removed, then the given values set; all
// of them are put back as they were when it goes.
class ScopedEnvironment {
public:
    ScopedEnvironment(std::initializer_list<const char*> cleared,
                      std::initializer_list<std::pair<const char*, std::string>> values);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    struct Saved {
        const char* name;
        bool set;
        QByteArray value;
    };
    void Save(const char* name);

    std::vector<Saved> saved_;
};

}  // namespace parrox::test
