01000:CAT0000001
01001:C
00200:Il nome della rosa
00212:1980
10000:*
02002:INV000002
02003:NAR 1
02009:C
10000:*
02002:INV000003
02003:NAR 1
02009:D
01002:sssssIl nome della rosa. - , 1980.llMateriale posseduto:llINVlssss1) Inv. INV000002, Coll. NAR 1llssss2) Inv. INV000003, Coll. NAR 1

01000:CAT0000002
01001:C
00200:Cuore
00212:1886
01005:VOL0000001
01005:VOL0000002
01002:sssssCuore. - , 1886.llContiene:l1006:1,1005:1l1006:2,1005:2

01000:VOL0000001
01001:C
00200:Volume primo
01003:CAT0000002
01002:sssssVolume primo.llFa parte di:l1004:1,1003:1

01000:VOL0000002
01001:C
00200:Volume secondo
01003:CAT0000002
01002:sssssVolume secondo.llFa parte di:l1004:1,1003:1

01000:CAT0000003
01001:C
00200:Pinocchio
00212:1883
10000:*
02002:INV000001
02003:NAR 3
02009:D
01002:sssssPinocchio. - , 1883.llMateriale posseduto:llINVlssss1) Inv. INV000001, Coll. NAR 3

01000:CAT0000004
01001:C
00200:I promessi sposi
00212:1840
10000:*
02002:INV000004
02003:NAR 4
02009:D
01007:CAT0000005
01007:CAT0000006
01002:sssssI promessi sposi. - , 1840.llMateriale posseduto:llINVlssss1) Inv. INV000004, Coll. NAR 4llVedi anche:l1008:1,1007:1l1008:2,1007:2

01000:CAT0000005
01001:C
00200:Fermo e Lucia
00212:1840
01007:CAT0000004
01007:CAT0000006
01002:sssssFermo e Lucia. - , 1840.llVedi anche:l1008:1,1007:1l1008:2,1007:2

01000:CAT0000006
01001:C
00200:Storia della colonna infame
00212:1840
10000:*
02002:INV000005
02003:NAR 6
02009:D
01007:CAT0000004
01007:CAT0000005
01002:sssssStoria della colonna infame. - , 1840.llMateriale posseduto:llINVlssss1) Inv. INV000005, Coll. NAR 6llVedi anche:l1008:1,1007:1l1008:2,1007:2

