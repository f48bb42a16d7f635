; The enhanced-core map test: packed code of odd size, access and banked variables,
; initialised data copied by the example routine.
        PROCESSOR K16E101

        EXTERN  copy_idata
        GLOBAL  count

vector  CODE    0x0000
        GOTO    begin

        UDATA_ACS
count   RES     1

        UDATA
buffer  RES     0x10

        IDATA
table   DB      1, 2, 3

        ACCESS_OVR
temp    RES     2

text    CODE_PACK
        DB      "abc"

        CODE
begin   CALL    copy_idata
        INCF    count,F
        BRA     begin

        END
