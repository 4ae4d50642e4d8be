/*
 * Saves whether each named variable is set and what it holds before changing it, and restores
 * every saved entry on destruction.
 */
#include "support/ScopedEnvironment.h"

#include <QtGlobal>

namespace parrox::test {

ScopedEnvironment::ScopedEnvironment(std::initializer_list<const char*> cleared,
                                     std::initializer_list<std::pair<const char*, std::string>> values)
{
    for (const char* name : cleared) {
        Save(name);
        qunsetenv(name);
    }
    for (const auto& [name, value] : values) {
        Save(name);
        qputenv(name, QByteArray::fromStdString(value));
    }
}

ScopedEnvironment::~ScopedEnvironment()
{
    // Entries are restored newest first. A name that is both cleared and given a value is saved
    // twice, and the first save, which holds the real original, is then restored last.
    for (auto saved = saved_.rbegin(); saved != saved_.rend(); ++saved) {
        if (saved->set) {
            qputenv(saved->name, saved->value);
        } else {
            qunsetenv(saved->name);
        }
    }
}

void ScopedEnvironment::Save(const char* name)
{
    saved_.push_back({name, qEnvironmentVariableIsSet(name), qgetenv(name)});
}

}  // namespace parrox::test
