/* A library planted in the current folder under the names of the suite's dependencies: once
 * loaded it appends its own file name to $ULVO_PLANTED_MARK. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

__attribute__((constructor)) static void markLoaded(void) {
    const char* mark = getenv("ULVO_PLANTED_MARK");
    if (mark == NULL) return;
    Dl_info self;
    const char* name = dladdr((void*)&markLoaded, &self) != 0 && self.dli_fname != NULL ? self.dli_fname : "?";
    int fd = open(mark, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return;
    ssize_t ignored = write(fd, name, strlen(name));
    ignored = write(fd, "\n", 1);
    (void)ignored;
    close(fd);
}
