/* Runs a command, its output thrown away, and prints its peak resident
 * memory in KiB. The kernel counts a process's peak from the one it was
 * forked from: a command started straight from the benchmark's Python would
 * start at Python's own figure, one started from this small program starts
 * at almost nothing. Exit status: the command's (125 when it could not run).
 *
 *   peak_memory COMMAND [ARG...]
 */
#include <fcntl.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: peak_memory COMMAND [ARG...]\n");
        return 125;
    }
    const pid_t child = fork();
    if (child < 0) {
        perror("fork");
        return 125;
    }
    if (child == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execvp(argv[1], argv + 1);
        _exit(125);
    }
    int status = 0;
    struct rusage usage;
    if (wait4(child, &status, 0, &usage) < 0) {
        perror("wait4");
        return 125;
    }
    printf("%ld\n", usage.ru_maxrss);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 125;
}
