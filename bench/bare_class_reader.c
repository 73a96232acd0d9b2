/* The floor under `talovue --summary` and `--stats`: lists a folder and reads
 * each of its *.REP files once, whole, with nothing else done. Prints the
 * files and bytes read.
 *
 *   bare_class_reader FOLDER
 */
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: bare_class_reader FOLDER\n");
        return 2;
    }
    DIR* dir = opendir(argv[1]);
    if (dir == NULL) {
        perror(argv[1]);
        return 1;
    }
    char path[4096];
    char buffer[4096];
    long files = 0;
    long bytes = 0;
    for (struct dirent* entry; (entry = readdir(dir)) != NULL;) {
        const size_t n = strlen(entry->d_name);
        if (n < 4 || strcasecmp(entry->d_name + n - 4, ".REP") != 0) {
            continue;
        }
        snprintf(path, sizeof path, "%s/%s", argv[1], entry->d_name);
        const int fd = open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;) {
            bytes += got;
        }
        close(fd);
        ++files;
    }
    closedir(dir);
    printf("%ld files, %ld bytes\n", files, bytes);
    return 0;
}
