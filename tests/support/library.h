// A shared library opened by path at run time, its exports found by their plain names, as
// the wizards bind the suite's libraries. Opened in a child (runInChild), a library starts
// fresh: its start-up code runs with the machine the test set up.
//
//   Library kavrel(KAVREL_LIBRARY);
//   auto quality = ULVO_EXPORT(kavrel, CommunicationQuality);
#pragma once

#include <dlfcn.h>

#include <stdexcept>
#include <string>

namespace ulvo::test {

class Library {
public:
    explicit Library(const std::string& path) : handle_(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
        if (handle_ == nullptr) throw std::runtime_error("dlopen " + path + ": " + dlerror());
    }
    ~Library() { dlclose(handle_); }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    void* symbol(const char* name) const {
        void* address = dlsym(handle_, name);
        if (address == nullptr) throw std::runtime_error(std::string("no export ") + name);
        return address;
    }
    // F is the function's type as its header declares it: fn<decltype(CommunicationQuality)>.
    template <typename F>
    F* fn(const char* name) const {
        return reinterpret_cast<F*>(symbol(name));
    }

private:
    void* handle_;
};

}  // namespace ulvo::test

// The export `name` of lib, typed as the library's header declares it.
#define ULVO_EXPORT(lib, name) ((lib).fn<decltype(name)>(#name))
