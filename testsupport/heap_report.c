/* Preloaded into a program (LD_PRELOAD), it stands in for glibc's allocator
 * and tells on standard error of every block that the program, or the C
 * library on its behalf, takes from the heap: "heap: malloc(4096)". The
 * blocks themselves still come from glibc's allocator. Nothing here may
 * allocate, so the line is made by hand and written by one system call. */
#include <errno.h>
#include <stddef.h>
#include <stdint.h>
#include <unistd.h>

void *__libc_malloc(size_t size);
void *__libc_calloc(size_t count, size_t size);
void *__libc_realloc(void *block, size_t size);
void *__libc_memalign(size_t alignment, size_t size);
void __libc_free(void *block);

void *malloc(size_t size);
void *calloc(size_t count, size_t size);
void *realloc(void *block, size_t size);
void *reallocarray(void *block, size_t count, size_t size);
void *memalign(size_t alignment, size_t size);
void *aligned_alloc(size_t alignment, size_t size);
int posix_memalign(void **block, size_t alignment, size_t size);
void *valloc(size_t size);
void *pvalloc(size_t size);
void free(void *block);

static void report(const char *call, size_t size) {
    char line[64] = "heap: ";
    size_t length = 6;
    while (*call != '\0')
        line[length++] = *call++;
    line[length++] = '(';
    char digits[24];
    size_t count = 0;
    do {
        digits[count++] = (char)('0' + size % 10);
        size /= 10;
    } while (size != 0);
    while (count > 0)
        line[length++] = digits[--count];
    line[length++] = ')';
    line[length++] = '\n';
    const int saved_errno = errno;
    const ssize_t written = write(STDERR_FILENO, line, length);
    (void)written; /* a report that cannot be written changes nothing */
    errno = saved_errno;
}

void *malloc(size_t size) {
    report("malloc", size);
    return __libc_malloc(size);
}

void *calloc(size_t count, size_t size) {
    report("calloc", count * size);
    return __libc_calloc(count, size);
}

void *realloc(void *block, size_t size) {
    report("realloc", size);
    return __libc_realloc(block, size);
}

void *reallocarray(void *block, size_t count, size_t size) {
    report("reallocarray", count * size);
    if (size != 0 && count > SIZE_MAX / size) {
        errno = ENOMEM;
        return NULL;
    }
    return __libc_realloc(block, count * size);
}

void *memalign(size_t alignment, size_t size) {
    report("memalign", size);
    return __libc_memalign(alignment, size);
}

void *aligned_alloc(size_t alignment, size_t size) {
    report("aligned_alloc", size);
    return __libc_memalign(alignment, size);
}

int posix_memalign(void **block, size_t alignment, size_t size) {
    report("posix_memalign", size);
    void *taken = __libc_memalign(alignment, size);
    if (taken == NULL)
        return ENOMEM;
    *block = taken;
    return 0;
}

void *valloc(size_t size) {
    report("valloc", size);
    return __libc_memalign((size_t)sysconf(_SC_PAGESIZE), size);
}

void *pvalloc(size_t size) {
    report("pvalloc", size);
    const size_t page = (size_t)sysconf(_SC_PAGESIZE);
    return __libc_memalign(page, (size + page - 1) / page * page);
}

void free(void *block) {
    __libc_free(block);
}
