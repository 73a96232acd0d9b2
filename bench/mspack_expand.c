/* The second peer of the SZDD expansion: libmspack's own decompressor with its
 * default I/O, the file in, the file out.
 *
 *   mspack_expand COMPRESSED OUTPUT
 */
#include <mspack.h>
#include <stdio.h>

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: mspack_expand COMPRESSED OUTPUT\n");
        return 2;
    }
    struct msszdd_decompressor* szdd = mspack_create_szdd_decompressor(NULL);
    if (szdd == NULL) {
        return 1;
    }
    struct msszddd_header* header = szdd->open(szdd, argv[1]);
    int status = 1;
    if (header != NULL) {
        status = szdd->extract(szdd, header, argv[2]) == MSPACK_ERR_OK ? 0 : 1;
        szdd->close(szdd, header);
    }
    mspack_destroy_szdd_decompressor(szdd);
    return status;
}
