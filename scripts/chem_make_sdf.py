#!/usr/bin/env python3
"""Writes the SD file of the chemistry benchmark: the NCI structures shipped with RDKit's
data package (first_5K.smi), each with 2-D coordinates as a Kekule molfile, once without
and once with explicit hydrogens; records with more than 63 atoms are left out.

    /usr/bin/python3 scripts/chem_make_sdf.py OUT.sdf
"""
import sys
from rdkit import Chem, RDLogger
from rdkit.Chem import AllChem

RDLogger.DisableLog("rdApp.*")
SMI = "/usr/share/RDKit/Data/NCI/first_5K.smi"


def main(out):
    w = Chem.SDWriter(out)
    w.SetKekulize(True)
    n = 0
    for line in open(SMI):
        if not line.strip():
            continue
        mol = Chem.MolFromSmiles(line.split()[0])
        if mol is None:
            continue
        for m in (mol, Chem.AddHs(mol)):
            if 1 <= m.GetNumAtoms() <= 63:
                AllChem.Compute2DCoords(m)
                w.write(m)
                n += 1
    w.close()
    print(n, "records")


if __name__ == "__main__":
    main(sys.argv[1])
