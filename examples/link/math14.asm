; math14.asm - a routine of the program of main14.asm: W := W + 1.

        PROCESSOR K14401
        GLOBAL  addone

        CODE
addone  ADDLW   1
        RETURN

        END
