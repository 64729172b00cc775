// A shared library opened at run time and its exports found by their plain names, as the
// wizards bind the suite's libraries. A bare file name ("libkavrel.so.1") is found the way
// the loader finds the program's own libraries: the calling program's run path first
// (lib/ulvo beside its bin folder), then the system's folders. No Qt here, so a core without Qt can bind with it.
//
//   Library kavrel("libkavrel.so.1");
//   auto quality = ULVO_EXPORT(kavrel, CommunicationQuality);
#pragma once

#include <dlfcn.h>

#include <stdexcept>
#include <string>

namespace ulvo::ui {

class Library {
public:
    // kProcess keeps the library's code in the process after this object is gone, for a
    // library whose workers may still run then (a ping started and never polled out).
    enum class Lifetime { kThisObject, kProcess };

    // Throws std::runtime_error, naming the file and the loader's reason, when the file
    // cannot be opened.
    explicit Library(const std::string& file, Lifetime lifetime = Lifetime::kThisObject)
        : handle_(dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL | (lifetime == Lifetime::kProcess ? RTLD_NODELETE : 0))) {
        if (handle_ == nullptr) throw std::runtime_error("dlopen " + file + ": " + dlerror());
    }
    ~Library() { dlclose(handle_); }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    // Throws std::runtime_error when the library has no export of that name.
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

}  // namespace ulvo::ui

// The export `name` of lib, typed as the library's header declares it.
#define ULVO_EXPORT(lib, name) ((lib).fn<decltype(name)>(#name))
